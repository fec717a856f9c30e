/*
 * Finds and lists the stored records of the remembered standard database that lie nearest in CIE
 * L*a*b* to the document's current colour. OnInitDialog fixes the order of work. FillSelectionList
 * builds the selection, its L*a*b* per geometry and m_nTestMode. Then the remembered path is
 * loaded and shown, and OpenDatabase opens a read-only connection. SearchNearest scans the rows of
 * that test mode and keeps the 20 nearest IDs, and ShowNearest rereads those rows in full to list
 * them. The count combo reruns the search and the listing, and every listed record is owned by
 * m_found for the dialog's life.
 */
#include "ColorDisplay.h"

#include "AuditLog.h"
#include "Color.h"
#include "Database.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "StdDbFrame.h"
#include "MyListCtrl.h"
#include "ParamTable.h"
#include "Prompt.h"
#include "ResultFormat.h"
#include "StdDatabaseOperateDlg.h"
#include "StdDbStrings.h"
#include "StdDbViewAccess.h"
#include "StdRecordStore.h"
#include "StringTable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>


namespace {

// The columns that a record is built from, in this order: data type, the
// two spectra, the three entered values.
constexpr int kTypeColumn = 0;
// These are positions within recordColumns(), and so within the vector that indexColumns fills:
// the type is at 0, the SCI spectrum at 1..43, the SCE spectrum at 44..86 and the entered values
// at 87..89, 90 columns in all.
constexpr int kSciColumn = 1;
constexpr int kSceColumn = kSciColumn + kSpectrumPoints;
constexpr int kEnteredColumn = kSceColumn + kSpectrumPoints;
constexpr int kRecordColumns = kEnteredColumn + 3;

// Built once, on the first call. The order must match the constants above, because buildRecord
// reads cells as col[constant + k].
const QStringList& recordColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        c.reserve(kRecordColumns);
        c << QStringLiteral("REF_XYZ_LAB");
        for (int k = 0; k < kSpectrumPoints; ++k)
            c << SpectrumColumn(k, false);
        for (int k = 0; k < kSpectrumPoints; ++k)
            c << SpectrumColumn(k, true);
        c << QStringLiteral("X_L") << QStringLiteral("Y_a") << QStringLiteral("Z_b");
        return c;
    }();
    return columns;
}

// Column positions of a result; false when one is missing.
bool indexColumns(const CDbRecordset& rs, const QStringList& names, std::vector<int>& index)
{
    // On a missing column the vector keeps only the positions found before it; ShowNearest treats
    // false as an error and uses none of it.
    index.clear();
    for (const QString& n : names) {
        const int i = rs.ColumnIndex(n);
        if (i < 0)
            return false;
        index.push_back(i);
    }
    return true;
}

// A NULL cell reads as 0 (or empty text).
float cellFloat(const QVariant& v)
{
    return v.isNull() ? 0.0f : float(v.toDouble());
}

// The record of a row: entered values for a data type other than 0, else the
// two spectra under the test mode.
std::unique_ptr<CColor> buildRecord(const CDbRecordset& rs, const std::vector<int>& col, int type, int testMode,
                                    int observer, int illuminant, CColor* standard)
{
    // Any non-zero type is built from the three entered columns alone; its spectrum columns are
    // not read.
    if (type != 0)
        return std::make_unique<CColor>(cellFloat(rs.Value(col[kEnteredColumn])),
                                        cellFloat(rs.Value(col[kEnteredColumn + 1])),
                                        cellFloat(rs.Value(col[kEnteredColumn + 2])), type, observer, illuminant,
                                        standard, 0);
    // Slots 43 to 49 stay zero; only the 43 used points come from the row.
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    for (int k = 0; k < kSpectrumPoints; ++k) {
        sci[k] = cellFloat(rs.Value(col[kSciColumn + k]));
        sce[k] = cellFloat(rs.Value(col[kSceColumn + k]));
    }
    return std::make_unique<CColor>(sci, sce, testMode, observer, illuminant, standard, 0);
}

QTableWidgetItem* textItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Read-only per item, whatever the table's edit triggers are.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// Example: lab (50, 2, 3) against sel (47, 6, 3) gives differences 3, -4 and 0, a sum of 25 and a
// distance of 5. Both arrays need at least three values.
float NearestDistance(const float* lab, const float* sel)
{
    const float dl = lab[0] - sel[0];
    const float da = lab[1] - sel[1];
    const float db = lab[2] - sel[2];
    const float sum = dl * dl + da * da + db * db;
    return float(std::sqrt(double(sum)));
}

CColorDisplay::CColorDisplay(QWidget* parent) : QDialog(parent)
{
    // Takes the frame's document when there is a frame. A caller may replace m_pDoc afterwards, as
    // OnFindNearestColor does, since OnInitDialog is the first to read it.
    if (CFrameContext* frame = AfxGetFrameContext())
        m_pDoc = frame->document();

    setWindowTitle(LoadResString(IDS_DLG_NEAREST));
    auto* top = new QVBoxLayout(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(LoadResString(IDS_NEAREST_DB_LABEL), this));
    m_labelPath = new QLabel(this);
    m_labelPath->setObjectName(QStringLiteral("label1070"));
    m_labelPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathRow->addWidget(m_labelPath, 1);
    top->addLayout(pathRow);

    auto* selection = new QGroupBox(LoadResString(IDS_SELECTION_GROUP), this);
    auto* selectionLayout = new QVBoxLayout(selection);
    m_listSelection = new QTableWidget(selection);
    m_listSelection->setObjectName(QStringLiteral("list1159"));
    m_listSelection->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listSelection->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listSelection->verticalHeader()->hide();
    m_listSelection->setMinimumSize(760, 90);
    selectionLayout->addWidget(m_listSelection);
    top->addWidget(selection);

    auto* found = new QGroupBox(LoadResString(IDS_DLG_NEAREST), this);
    auto* foundLayout = new QVBoxLayout(found);
    auto* countRow = new QHBoxLayout;
    countRow->addStretch(1);
    countRow->addWidget(new QLabel(LoadResString(IDS_SHOW_COUNT), found));
    m_comboCount = new QComboBox(found);
    m_comboCount->setObjectName(QStringLiteral("combo1035"));
    // None of these counts exceeds kMaxNearest, so the 20 kept entries always cover the chosen
    // count.
    m_comboCount->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10"),
                            QStringLiteral("20")});
    countRow->addWidget(m_comboCount);
    foundLayout->addLayout(countRow);
    m_listFound = new CMyListCtrl(found);
    m_listFound->setObjectName(QStringLiteral("list1157"));
    m_listFound->setMinimumSize(760, 220);
    foundLayout->addWidget(m_listFound, 1);
    top->addWidget(found, 1);
}

CColorDisplay::~CColorDisplay()
{
    // Empties the list while the records in m_found still exist, so no row points at a record once
    // the members are released.
    m_listFound->DeleteAllItems();
}

void CColorDisplay::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter close the dialog as accepted instead of going to QDialog's default-button
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int CColorDisplay::observer() const
{
    // Without a document this falls back to 0, Observer10 in the shared codes; index 0 of the
    // document's arrays is set 1.
    return m_pDoc ? m_pDoc->m_nDegreeMode[0] : 0;
}

int CColorDisplay::illuminant() const
{
    // Without a document this falls back to 4, IllD65 in the shared illuminant codes.
    return m_pDoc ? m_pDoc->m_nGyType[0] : 4;
}

bool CColorDisplay::OnInitDialog()
{
    const QStringList viewCaptions =
        QStringList{LoadResString(IDS_TEST_STANDARD)} + StdDbViewAccess().ResultColumnCaptions();

    // The first two selection columns follow the language of Language.ini.
    QStringList selectionCaptions;
    // Language indexes 0 to 2 add two fixed captions. Any other index adds none, which leaves
    // fixedSelection at 0.
    switch (ReadLanguageIndex()) {
    case 0:
        selectionCaptions << QStringLiteral("名称") << QStringLiteral("测试模式");
        break;
    case 1:
        selectionCaptions << QStringLiteral("名稱") << QStringLiteral("測試模式");
        break;
    case 2:
        selectionCaptions << QStringLiteral("Name") << QStringLiteral("Test model");
        break;
    default:
        break;
    }
    const int fixedSelection = int(selectionCaptions.size());
    selectionCaptions << viewCaptions;
    m_listSelection->setColumnCount(int(selectionCaptions.size()));
    m_listSelection->setHorizontalHeaderLabels(selectionCaptions);
    for (int c = 0; c < m_listSelection->columnCount(); ++c) {
        // Only the first fixed column gets 90 pixels; every other column gets 80.
        SetColumnWidthForHeading(*m_listSelection, c, c == 0 && fixedSelection ? 90 : 80);
        m_listSelection->horizontalHeaderItem(c)->setTextAlignment(
            c < fixedSelection ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }

    const QStringList foundCaptions = QStringList{LoadResString(IDS_RUNNING_NUMBER), LoadResString(IDS_NAME),
                                                  LoadResString(IDS_REMARK), LoadResString(IDS_SIMULATED_COLOUR),
                                                  LoadResString(IDS_TEST_MODE)}
                                      + viewCaptions;
    m_listFound->setColumnCount(int(foundCaptions.size()));
    m_listFound->setHorizontalHeaderLabels(foundCaptions);
    // Widths of the five fixed columns of the found list; the view's columns after them get 80.
    const int widths[] = {60, 90, 80, 80, 80};
    for (int c = 0; c < m_listFound->columnCount(); ++c) {
        SetColumnWidthForHeading(*m_listFound, c, c < 5 ? widths[c] : 80);
        m_listFound->horizontalHeaderItem(c)->setTextAlignment(c < 5 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                     : Qt::AlignCenter);
    }

    // Signals are blocked so that choosing index 3, the count 10, does not run OnSelchangeCount
    // before the selection and the connection exist. m_nShowCount is then read directly instead.
    m_comboCount->blockSignals(true);
    m_comboCount->setCurrentIndex(3);
    m_comboCount->blockSignals(false);
    m_nShowCount = m_comboCount->currentText().toInt();
    // UniqueConnection keeps a repeated OnInitDialog from connecting the slot twice.
    connect(m_comboCount, &QComboBox::currentIndexChanged, this, &CColorDisplay::OnSelchangeCount,
            Qt::UniqueConnection);

    // The order matters. SearchNearest needs m_nTestMode and the selection's L*a*b* from
    // FillSelectionList, and OpenDatabase needs the path that LoadInitParameters sets.
    FillSelectionList();
    LoadInitParameters();
    ShowDatabasePath();
    OpenDatabase();
    SearchNearest(m_nTestMode);
    ShowNearest();
    return true;
}

int CColorDisplay::DoModal()
{
    OnInitDialog();
    return Prompts().RunModal(*this);
}

QStringList CColorDisplay::captionCells(const QTableWidget& list, int firstValue, const CColor& record,
                                        int geometry) const
{
    QString sci[kResultParamCount], sce[kResultParamCount];
    // Uses the frame's formatter when there is a frame, else the free one with default options.
    // Both fill SCI and SCE texts for all result parameters, and only the geometry's set is used.
    if (CFrameContext* frame = AfxGetFrameContext())
        frame->FormatResultValues(record, sci, sce, false);
    else
        FormatResultValues(record, sci, sce, ResultFormatOptions(false, nullptr));
    const QString* texts = geometry == 0 ? sci : sce;
    const float* spectrum = geometry == 0 ? record.m_fSci : record.m_fSce;
    QStringList cells;
    // Each cell is derived from its column caption, so the cells line up with whatever view
    // captions OnInitDialog set.
    for (int c = firstValue; c < list.columnCount(); ++c)
        cells << CaptionCellText(list.horizontalHeaderItem(c)->text(), texts, spectrum, 4);
    return cells;
}

void CColorDisplay::FillSelectionList()
{
    m_listSelection->setRowCount(0);
    // Without a current colour the list stays empty, and the selection's L*a*b* and m_nTestMode
    // keep their earlier values (zero on first use).
    const CColor* current = m_pDoc ? m_pDoc->m_pCurrentColor : nullptr;
    if (!current)
        return;
    // The selection is rebuilt from the current colour's spectra under the dialog's observer and
    // illuminant, so its L*a*b* are computed the same way SearchNearest computes the stored rows'.
    m_pSelection = std::make_unique<CColor>(current->m_fSci, current->m_fSce, current->m_nTestMode, observer(),
                                            illuminant(), nullptr, 0);
    CColor& sel = *m_pSelection;
    sel.m_strName = current->m_strName;
    m_fSelLabSci[0] = sel.m_resSci.m_fL;
    m_fSelLabSci[1] = sel.m_resSci.m_fA;
    m_fSelLabSci[2] = sel.m_resSci.m_fB;
    m_fSelLabSce[0] = sel.m_resSce.m_fL;
    m_fSelLabSce[1] = sel.m_resSce.m_fA;
    m_fSelLabSce[2] = sel.m_resSce.m_fB;
    m_nTestMode = sel.m_nTestMode;

    std::vector<int> geometries;
    // Test mode 2 (both) gives two rows, SCI then SCE; modes 0 and 1 give one row each.
    if (m_nTestMode == TestModeSci || m_nTestMode == TestModeBoth)
        geometries.push_back(0);
    if (m_nTestMode == TestModeSce || m_nTestMode == TestModeBoth)
        geometries.push_back(1);
    for (int geometry : geometries) {
        const int row = m_listSelection->rowCount();
        m_listSelection->insertRow(row);
        QStringList cells{sel.m_strName, geometry == 0 ? QStringLiteral("SCI") : QStringLiteral("SCE"),
                          sel.GetIlluminantLabel()};
        cells << captionCells(*m_listSelection, 3, sel, geometry);
        for (int c = 0; c < cells.size() && c < m_listSelection->columnCount(); ++c)
            m_listSelection->setItem(row, c, textItem(cells[c]));
    }
}

bool CColorDisplay::LoadInitParameters()
{
    CStdRecordStore remembered;
    // On failure the previous path stays (empty on first use), and OpenDatabase then does nothing.
    if (!remembered.LoadInitParameters())
        return false;
    m_strDatabasePath = remembered.m_strDatabasePath;
    m_strDatabaseFile = remembered.m_strDatabaseFile;
    return true;
}

void CColorDisplay::ShowDatabasePath()
{
    ShowRememberedDatabase(*m_labelPath, m_strDatabasePath, m_strDatabaseFile, IDS_NO_REMEMBERED_DB);
}

bool CColorDisplay::OpenDatabase()
{
    // With no remembered database there is no message and no connection, and SearchNearest and
    // ShowNearest return at once.
    if (m_strDatabasePath.isEmpty())
        return false;
    // Any earlier connection is dropped first, so a failed open leaves m_pConnection null.
    m_pConnection.reset();
    auto connection = std::make_unique<CDbConnection>(QStringLiteral("orvela-nearest"));
    QString error;
    bool ok = connection->Open(m_strDatabasePath, &error, CDbConnection::ReadOnly);
    // The failure is taken right after Open. CheckStandardTable runs only when Open succeeded, and
    // it may replace both the error and the failure shown in the message.
    DbFailure failure = connection->LastFailure();
    ok = ok && CheckStandardTable(*connection, &error, &failure);
    if (!ok) {
        Prompts().MessageBox(DbErrorMessage(error, failure), LoadResString(IDS_PROMPT_CAPTION), MB_OK);
        return false;
    }
    m_pConnection = std::move(connection);
    return true;
}

void CColorDisplay::showRecordError()
{
    AfxMessageBox(LoadResString(IDS_RECORD_OPEN_ERROR), MB_OK);
}

void CColorDisplay::resetNearest()
{
    // Every entry returns to ID 0 and kEmptyDistance, which any real distance undercuts, so the
    // first rows found fill the slots from the front.
    for (NearestEntry& e : m_arrNearest)
        e = NearestEntry{};
    m_nFoundCount = 0;
}

void CColorDisplay::SearchNearest(int nTestMode)
{
    if (!m_pConnection)
        return;
    // Only what the distance needs: the geometry's spectrum, the entered
    // values and the data type; the rows are read one at a time.
    const bool sce = nTestMode == TestModeSce;
    // Selects 47 columns: ID, type, the 43 points of one geometry and the three entered values;
    // kSpectrum and kEntered are their positions. Test mode 2 (both) reads the SCI spectrum.
    QStringList columns{QStringLiteral("[ID]"), QStringLiteral("[REF_XYZ_LAB]")};
    for (int k = 0; k < kSpectrumPoints; ++k)
        columns << QLatin1Char('[') + SpectrumColumn(k, sce) + QLatin1Char(']');
    columns << QStringLiteral("[X_L]") << QStringLiteral("[Y_a]") << QStringLiteral("[Z_b]");
    constexpr int kSpectrum = 2;
    constexpr int kEntered = kSpectrum + kSpectrumPoints;
    CDbCursor rows;
    QString error;
    // Only rows whose Testmode equals the selection's are scanned.
    if (!m_pConnection->OpenCursor(
            QStringLiteral("SELECT %1 FROM database1 WHERE Testmode = ?").arg(columns.join(QStringLiteral(", "))),
            {nTestMode}, rows, &error)) {
        showRecordError();
        // The kept entries are not reset here, but with the count at 0 ShowNearest lists nothing.
        m_nFoundCount = 0;
        return;
    }
    resetNearest();
    // The selection's L*a*b* for the geometry: SCE for test mode 1, SCI otherwise.
    const float* sel = sce ? m_fSelLabSce : m_fSelLabSci;
    const int obs = observer(), ill = illuminant();
    // The slot: an SCE search keeps no second record at a kept distance;
    // the others put a later record before an equal one.
    const bool strict = sce;
    while (rows.Next()) {
        const QVariant id = rows.Value(0);
        const QVariant type = rows.Value(1);
        // A row without an ID or a data type can be neither built nor reread, so it is skipped.
        if (id.isNull() || type.isNull())
            continue;
        // The L*a*b* that a record built from the row would hold for the
        // geometry, without building the rest of it.
        float lab[3];
        const int dataType = int(type.toLongLong());
        // A NULL cell reads as 0.
        if (dataType != 0) {
            CColor::EnteredLab(float(rows.Number(kEntered)), float(rows.Number(kEntered + 1)),
                               float(rows.Number(kEntered + 2)), dataType, obs, ill, lab);
        } else {
            float spectrum[kSpectrumPoints];
            for (int k = 0; k < kSpectrumPoints; ++k)
                spectrum[k] = float(rows.Number(kSpectrum + k));
            CColor::SpectrumLab(spectrum, obs, ill, lab);
        }
        const float d = NearestDistance(lab, sel);

        int slot = -1;
        // Kept distances stay ascending, with the empty slots at the end. Example with 1.0, 2.0
        // and then empty slots kept: in a non-strict search a new 2.0 lands in slot 1, ahead of
        // the old 2.0. In a strict search no slot satisfies 2.0 < 2.0, so that row is dropped. A
        // new 1.5 lands in slot 1 in both.
        if (strict ? d < m_arrNearest[0].m_fDist : d <= m_arrNearest[0].m_fDist) {
            slot = 0;
        } else {
            for (int k = 0; k < kMaxNearest - 1; ++k) {
                const float next = m_arrNearest[k + 1].m_fDist;
                if (m_arrNearest[k].m_fDist < d && (strict ? d < next : d <= next)) {
                    slot = k + 1;
                    break;
                }
            }
        }
        if (slot < 0)
            continue;
        // Entries from the slot on move down one place; the last entry falls off once all 20 are
        // in use.
        for (int k = kMaxNearest - 1; k > slot; --k)
            m_arrNearest[k] = m_arrNearest[k - 1];
        m_arrNearest[slot] = NearestEntry{int(id.toLongLong()), d};
        // The count stops at kMaxNearest however many rows qualify.
        if (m_nFoundCount < kMaxNearest)
            ++m_nFoundCount;
    }
    // A read that broke off is said; what was found before it stays.
    if (!rows.Error().isEmpty())
        showRecordError();
}

void CColorDisplay::ShowNearest()
{
    if (!m_pConnection)
        return;
    // The records of earlier listings stay with the dialog until it goes.
    m_listFound->DeleteAllItems();
    if (m_nFoundCount < 1)
        return;
    // Example: with 7 kept and the combo at 10, 7 are listed; with 20 kept and the combo at 5, 5
    // are listed.
    const int n = std::min(m_nFoundCount, m_nShowCount);
    CColor* current = m_pDoc ? m_pDoc->m_pCurrentColor : nullptr;
    const int obs = observer(), ill = illuminant();
    // The positions of these four columns, like the record's own columns, are looked up by name in
    // each result.
    const QStringList extra{QStringLiteral("ID"), QStringLiteral("name"), QStringLiteral("remark"),
                            QStringLiteral("Testmode")};
    // Row numbers run on across records, so a record of test mode 2 takes two numbers.
    int number = 1;
    m_listFound->setUpdatesEnabled(false);
    for (int i = 0; i < n; ++i) {
        CDbRecordset rs;
        QString error;
        // Each kept ID is reread in full. A failed query or a missing column stops the listing and
        // keeps the rows already added.
        if (!m_pConnection->Query(QStringLiteral("SELECT * FROM database1 WHERE ID = ?"), {m_arrNearest[i].m_nID}, rs,
                                  &error)) {
            showRecordError();
            break;
        }
        // An ID that is no longer in the table ends the listing at that point.
        if (rs.IsBOF())
            break;
        std::vector<int> col, more;
        if (!indexColumns(rs, recordColumns(), col) || !indexColumns(rs, extra, more)) {
            showRecordError();
            break;
        }
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            const QVariant id = rs.Value(more[0]);
            const QVariant type = rs.Value(col[kTypeColumn]);
            const QVariant testMode = rs.Value(more[3]);
            if (id.isNull() || type.isNull() || testMode.isNull())
                continue;
            // The current colour is passed to each built record as its standard.
            std::unique_ptr<CColor> record = buildRecord(rs, col, int(type.toLongLong()),
                                                         int(testMode.toLongLong()), obs, ill, current);
            const QVariant name = rs.Value(more[1]);
            const QVariant remark = rs.Value(more[2]);
            record->m_strName = name.isNull() ? QString() : name.toString();
            record->m_strRemark = remark.isNull() ? QString() : remark.toString();
            record->m_nDbID = int(id.toLongLong());

            std::vector<int> geometries;
            if (record->m_nTestMode == TestModeSci || record->m_nTestMode == TestModeBoth)
                geometries.push_back(0);
            if (record->m_nTestMode == TestModeSce || record->m_nTestMode == TestModeBoth)
                geometries.push_back(1);
            for (int geometry : geometries) {
                // The fourth cell is left empty, and the sixth, under the first view caption,
                // holds the illuminant label; captionCells fills from column 6.
                QStringList cells{QString::number(number++), record->m_strName, record->m_strRemark, QString(),
                                  geometry == 0 ? QStringLiteral("SCI") : QStringLiteral("SCE"),
                                  record->GetIlluminantLabel()};
                cells << captionCells(*m_listFound, 6, *record, geometry);
                // The row keeps a raw pointer to the record. Moving the unique_ptr into m_found
                // afterwards leaves that pointer valid, because the object itself does not move.
                m_listFound->AppendRow(cells, record.get());
            }
            m_found.push_back(std::move(record));
        }
    }
    m_listFound->setUpdatesEnabled(true);
}

void CColorDisplay::OnSelchangeCount()
{
    // The search is rerun against the same connection and selection, and the new listing then
    // replaces the previous rows.
    m_nShowCount = m_comboCount->currentText().toInt();
    SearchNearest(m_nTestMode);
    ShowNearest();
}

// --- command 32872 -----------------------------------------------------------------

void CStdDbFrame::OnFindNearestColor()
{
    CKestrelDoc* doc = document();
    const CColor* current = doc ? doc->m_pCurrentColor : nullptr;
    // Only a current colour of data type 0 (spectral) can be searched; records of entered values
    // are refused with a message.
    if (!current || current->m_dataType != 0) {
        Prompts().MessageBox(LoadResString(IDS_NO_DATA_OR_WRONG_TYPE), LoadResString(IDS_PROMPT_CAPTION), MB_OK);
        return;
    }
    LogInfo(LoadResString(IDS_LOG_OPEN_NEAREST));
    {
        CColorDisplay dlg;
        // Replaces the document the constructor took from the frame, before OnInitDialog inside
        // DoModal reads it.
        dlg.m_pDoc = doc;
        dlg.DoModal();
    }
    LogInfo(LoadResString(IDS_LOG_CLOSE_NEAREST));
}
