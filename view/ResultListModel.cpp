/*
 * Presents the document's standard and samples as table rows, several per record: one per
 * observer/illuminant set and, where a record holds both geometries, one row for SCI and one for
 * SCE. The leading columns show the number, name, illuminant and test standard. The later columns
 * are resolved by resolveColumns into a parameter index or a spectrum slot. Parameter texts are
 * computed through the colour engine once per record and set, covering both geometries, and are
 * cached in m_cache, which any change to columns or records must clear. Rebuild resets the model,
 * Update reshapes it, and AppendLatestSample adds only the newest sample's rows.
 */
#include "ResultListModel.h"

#include "Color.h"
#include "KestrelDoc.h"
#include "LightSource.h"
#include "NumberFormat.h"
#include "ParamTable.h"
#include "ResultFormat.h"

#include <memory>

namespace {

// Geometry 0 reads SCI and any other value SCE; the strings are static so that a reference can be
// returned.
const QString& geometryText(int geometry)
{
    static const QString sci = QStringLiteral("SCI"), sce = QStringLiteral("SCE");
    return geometry == 0 ? sci : sce;
}

// The observer and illuminant of set k (0-based) are restored on a colour
// when the scope ends, if they were changed meanwhile.
class KeepObserverIlluminant
{
public:
    // A null colour records 0 and restores nothing.
    explicit KeepObserverIlluminant(CColor* c)
        : m_c(c), m_obs(c ? c->m_nObserver : 0), m_ill(c ? c->m_nIlluminant : 0) {}
    ~KeepObserverIlluminant()
    {
        if (m_c && (m_c->m_nObserver != m_obs || m_c->m_nIlluminant != m_ill))
            m_c->SetObserverIlluminant(m_obs, m_ill);
    }
    KeepObserverIlluminant(const KeepObserverIlluminant&) = delete;
    KeepObserverIlluminant& operator=(const KeepObserverIlluminant&) = delete;

private:
    CColor* m_c;
    int m_obs, m_ill;
};

} // namespace

CResultListModel::CResultListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The model starts with kFixedColumns empty captions and no parameter columns; resolveColumns
    // sizes m_kinds to match.
    m_captions = QStringList(kFixedColumns, QString());
    resolveColumns();
}

// --- columns ---------------------------------------------------------------------

void CResultListModel::SetFixedCaptions(const QStringList& captions)
{
    // Extra captions are ignored and missing ones leave the old caption; parameter columns are
    // never touched here.
    for (int c = 0; c < kFixedColumns && c < captions.size(); ++c)
        m_captions[c] = captions[c];
    emit headerDataChanged(Qt::Horizontal, 0, kFixedColumns - 1);
}

void CResultListModel::SetColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= m_captions.size())
        return;
    m_captions[column] = caption;
    // Only a parameter column can change what its cells show: its param or slot and the
    // kept-parameter layout may shift, so cached texts are dropped and the column is repainted.
    if (column >= kFixedColumns) {
        resolveColumns();
        InvalidateTexts();
        if (rowCount() > 0)
            emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void CResultListModel::SetParameterColumns(const QStringList& captions)
{
    const int old = int(m_captions.size());
    // The old parameter columns go first. Each step runs between its begin and end calls so views
    // see consistent counts, and resolveColumns runs inside so m_kinds always matches m_captions.
    if (old > kFixedColumns) {
        beginRemoveColumns(QModelIndex(), kFixedColumns, old - 1);
        m_captions.resize(kFixedColumns);
        resolveColumns();
        endRemoveColumns();
    }
    // Cleared in between because the kept-parameter layout that the cached texts follow is about
    // to change.
    InvalidateTexts();
    if (!captions.isEmpty()) {
        beginInsertColumns(QModelIndex(), kFixedColumns, kFixedColumns + int(captions.size()) - 1);
        m_captions += captions;
        resolveColumns();
        endInsertColumns();
    }
}

QString CResultListModel::ColumnCaption(int column) const
{
    return column >= 0 && column < m_captions.size() ? m_captions[column] : QString();
}

// A caption is a parameter name (exact, first match) or else a wavelength
// from 360 to 780 nm in steps of 10; anything else (a hand-edited settings
// file, an empty caption) shows an empty cell rather than a value read
// outside the spectrum.
void CResultListModel::resolveColumns()
{
    // Fixed columns keep a default ColumnKind; only the later columns are resolved.
    m_kinds.assign(size_t(m_captions.size()), ColumnKind{});
    m_keptParams.clear();
    for (int c = kFixedColumns; c < m_captions.size(); ++c) {
        ColumnKind& k = m_kinds[size_t(c)];
        k.param = FindResultParam(m_captions[c]);
        if (k.param < 0) {
            k.slot = WavelengthSlotFromCaption(m_captions[c]);
            continue;
        }
        // Each parameter gets one place in m_keptParams however many columns show it: captions P,
        // Q, P give kept [P, Q] and text places 0, 1, 0.
        int place = -1;
        for (size_t i = 0; i < m_keptParams.size(); ++i)
            if (m_keptParams[i] == k.param)
                place = int(i);
        if (place < 0) {
            place = int(m_keptParams.size());
            m_keptParams.push_back(k.param);
        }
        k.text = place;
    }
}

// --- rows --------------------------------------------------------------------------

int CResultListModel::SetCount() const
{
    // Example: styles 1 and 1 give three sets; style 1 followed by anything else gives two; any
    // other first style, or no document, gives one.
    if (!m_pDoc || m_pDoc->m_nDataStyle[0] != 1)
        return 1;
    return m_pDoc->m_nDataStyle[1] == 1 ? 3 : 2;
}

void CResultListModel::appendRecordRows(std::vector<Row>& rows, CSourceColor* record, int sample,
                                        int sets) const
{
    // Rows per record: one per set for SCI or SCE alone, two per set for both. For example, three
    // sets with TestModeBoth add six rows, SCI then SCE for each set.
    for (int k = 0; k < sets; ++k) {
        Row r;
        r.record = record;
        r.sample = sample;
        r.set = uint8_t(k);
        switch (record->m_nTestMode) {
        case TestModeSci:
            rows.push_back(r);
            break;
        case TestModeSce:
            r.geometry = 1;
            r.labelled = 1;
            rows.push_back(r);
            break;
        case TestModeBoth:
            r.labelled = 1;
            rows.push_back(r);
            r.geometry = 1;
            rows.push_back(r);
            break;
        default:
            break;   // no row for an unknown geometry
        }
    }
}

std::vector<CResultListModel::Row> CResultListModel::allRows() const
{
    std::vector<Row> rows;
    // No rows are built without a standard colour and a standard record, so a sample never appears
    // without the standard it is compared with.
    if (!m_pDoc || !m_pDoc->m_pStandardColor || !m_pDoc->m_pStandard)
        return rows;
    const int sets = SetCount();
    // Reserves the largest count possible, with every record in both geometries.
    rows.reserve(size_t(m_pDoc->m_listSamples.size() + 1) * size_t(sets) * 2);
    // The standard comes first with sample -1, then each sample with its list index, which
    // RecordAt later checks against.
    appendRecordRows(rows, m_pDoc->m_pStandard, -1, sets);
    const auto& samples = m_pDoc->m_listSamples;
    for (qsizetype i = 0; i < samples.size(); ++i)
        appendRecordRows(rows, samples[i], int(i), sets);
    return rows;
}

void CResultListModel::Rebuild()
{
    beginResetModel();
    // Cached texts are keyed by sample index and set, so they are dropped whenever the rows are
    // rebuilt.
    m_cache.clear();
    m_rows = allRows();
    endResetModel();
}

void CResultListModel::Update()
{
    if (!m_pDoc || !m_pDoc->m_pStandardColor)
        return;
    std::vector<Row> rows = allRows();
    const int oldCount = int(m_rows.size()), newCount = int(rows.size());
    m_cache.clear();
    // Shrinking or growing is announced before the full refresh, so views adjust their row count
    // before dataChanged covers every cell.
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        m_rows.resize(size_t(newCount));
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        m_rows = rows;
        endInsertRows();
    }
    m_rows = std::move(rows);
    if (newCount > 0)
        emit dataChanged(index(0, 0), index(newCount - 1, columnCount() - 1));
}

void CResultListModel::AppendLatestSample()
{
    // Only the last sample is added; earlier rows are kept as they are.
    if (!m_pDoc || !m_pDoc->m_pStandardColor || m_pDoc->m_listSamples.isEmpty())
        return;
    std::vector<Row> rows;
    const int last = int(m_pDoc->m_listSamples.size()) - 1;
    appendRecordRows(rows, m_pDoc->m_listSamples[last], last, SetCount());
    // Texts are dropped before the early return, so a sample with an unknown geometry still clears
    // the cache.
    InvalidateTexts();
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
}

void CResultListModel::InvalidateTexts()
{
    m_cache.clear();
}

const CResultListModel::Row* CResultListModel::RowAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

CSourceColor* CResultListModel::RecordAt(int row) const
{
    const Row* r = RowAt(row);
    if (!r || !m_pDoc)
        return nullptr;
    // Checks the row against the document: the standard row needs the same standard record and a
    // standard colour, and a sample row needs the same record at its index. A stale row yields
    // null, and CellText then shows an empty cell.
    if (r->sample < 0)
        return m_pDoc->m_pStandard == r->record && m_pDoc->m_pStandardColor ? r->record : nullptr;
    const auto& samples = m_pDoc->m_listSamples;
    return r->sample < samples.size() && samples[r->sample] == r->record ? r->record : nullptr;
}

// --- texts -------------------------------------------------------------------------

// The record's colour under the row's set, formatted. A sample is built with
// set 1 and the standard colour as its standard, then switched to the set
// and compared; the standard's rows use the document's standard colour
// itself. "Milm" measures from the record's own point under set 2.
void CResultListModel::computeTexts(const Row& row, Texts* texts) const
{
    CKestrelDoc& doc = *m_pDoc;
    CColor* standard = doc.m_pStandardColor;
    const int k = row.set;
    // Row set k picks entry k of the document's observer and illuminant arrays.
    const int obs = doc.m_nDegreeMode[k], ill = doc.m_nGyType[k];

    // The standard colour is back under its own set when this ends.
    KeepObserverIlluminant keep(standard);
    std::unique_ptr<CColor> sample;
    CColor* color = standard;
    if (row.sample >= 0) {
        // A sample is built under set 0 with the standard colour as its standard; the MILM
        // reference below is taken under set 1 before any switch.
        sample = std::make_unique<CColor>(*row.record, doc.m_nDegreeMode[0], doc.m_nGyType[0], standard);
        color = sample.get();
    }
    const MilmReference milm = MilmReferenceAt(*color, doc.m_nDegreeMode[1], doc.m_nGyType[1]);
    // A sample always switches, even when the set already matches. The standard switches only when
    // it differs, and the guard above switches it back.
    if (color->m_nObserver != obs || color->m_nIlluminant != ill || sample)
        color->SetObserverIlluminant(obs, ill);
    if (sample)
        sample->CompareWithStandard(standard);

    // The texts read the engine's reference white: that of this colour.
    color->SetWhitePoint();
    QString sci[kResultParamCount], sce[kResultParamCount];
    ResultFormatOptions options(false, standard);
    options.norm = doc.m_pNorm;
    options.refSci = milm.sci;
    options.refSce = milm.sce;
    FormatResultValues(*color, sci, sce, options);

    // values holds n SCI texts followed by n SCE texts, in m_keptParams order; with n = 2, the
    // second parameter's SCE text sits at index 3.
    const size_t n = m_keptParams.size();
    texts->values.resize(qsizetype(2 * n));
    for (size_t i = 0; i < n; ++i) {
        texts->values[qsizetype(i)] = sci[m_keptParams[i]];
        texts->values[qsizetype(n + i)] = sce[m_keptParams[i]];
    }
}

const CResultListModel::Texts* CResultListModel::textsFor(const Row& row) const
{
    // Geometry is not part of the key because one entry holds both, and sample -1 maps to 0.
    // Example: the standard under set 2 gives key 2; sample 0 under set 1 gives (1 << 2) | 1 = 5.
    const quint64 key = (quint64(quint32(row.sample + 1)) << 2) | row.set;
    if (Texts* t = m_cache.object(key))
        return t;
    auto* t = new Texts;
    computeTexts(row, t);
    // QCache takes ownership and may delete an object it has no room for, so the entry is read
    // back rather than returning t, and the result can be null.
    m_cache.insert(key, t);
    return m_cache.object(key);
}

QString CResultListModel::valueText(const Row& row, int column) const
{
    const ColumnKind& k = m_kinds[size_t(column)];
    if (k.param >= 0) {
        if (m_keptParams.empty())
            return QString();
        const Texts* t = textsFor(row);
        if (!t)
            return QString();
        const qsizetype n = qsizetype(m_keptParams.size());
        // QList::value gives an empty text for an index out of range.
        return t->values.value(row.geometry == 0 ? k.text : n + k.text);
    }
    if (k.slot >= 0) {
        // k.slot indexes the record's own spectrum for the row's geometry; this path uses no
        // colour computation and no cache.
        const float* spectrum = row.geometry == 0 ? row.record->m_fSci : row.record->m_fSce;
        return FormatFixed(spectrum[k.slot], 2);
    }
    return QString();
}

QString CResultListModel::CellText(int row, int column) const
{
    const Row* r = RowAt(row);
    // A stale or out-of-range row, or an out-of-range column, shows an empty cell.
    if (!r || column < 0 || column >= m_captions.size() || !RecordAt(row))
        return QString();
    const CSourceColor& rec = *r->record;
    switch (column) {
    // A one-based number counted over all rows, so a record with several rows takes several
    // numbers.
    case 0: return QString::number(row + 1);
    case 1: return rec.m_strName;
    case 2: {
        // The labelled layout names the geometry after the illuminant.
        const QString label = IlluminantText(row);
        // Example: a TestModeBoth record shows the illuminant followed by " SCI" on one row and "
        // SCE" on the next, while an SCI-only record shows the illuminant alone.
        return r->labelled ? label + u' ' + geometryText(r->geometry) : label;
    }
    case 3: return rec.m_strTestStandard;
    default: return valueText(*r, column);
    }
}

QString CResultListModel::IlluminantText(int row) const
{
    const Row* r = RowAt(row);
    if (!r || !m_pDoc)
        return QString();
    // The row's set index selects the observer and illuminant that are named.
    return GetLightSourceText(m_pDoc->m_nDegreeMode[r->set], m_pDoc->m_nGyType[r->set]);
}

// --- model interface ---------------------------------------------------------------

int CResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CResultListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant CResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant CResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return ColumnCaption(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags CResultListModel::flags(const QModelIndex& index) const
{
    // Cells can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
