/*
 * Wraps a Workbook and one current Worksheet to write measurement records in a spectral or a
 * result layout, and to read the spectral layout back. Opening fills m_book and m_sheet only on
 * success; IsOpen looks at m_book alone, and cell access goes through SetCellText and CellText,
 * which do nothing or give "" while m_sheet is null. Records are addressed by a first row n: the
 * spectral layout uses rows n and n + 1, the result layout appends rows after n. The result layout
 * recomputes colours under each illuminant/observer set of a ResultListContext. SaveAndQuit saves
 * through the Workbook and then drops both pointers.
 */
#include "Cofficeexecl.h"

#include "Color.h"
#include "ColorimetryTables.h"
#include "KestrelDoc.h"
#include "ResultFormat.h"
#include "StringTable.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// String-table ids of the four leading header cells and of the missing-worksheet message.
constexpr unsigned int kIdName = 32812;
constexpr unsigned int kIdTestMode = 41169;
constexpr unsigned int kIdIlluminantKind = 41170;
constexpr unsigned int kIdObserver = 41171;
constexpr unsigned int kIdNoSuchSheet = 64903;

constexpr int kSpectralColumns = 43;   // E (5) to AU (47): 360 .. 780 nm
constexpr int kFirstSpectralColumn = 5;

// Columns 1 to 4 are the same in both layouts.
void WriteHeaderStart(Cofficeexecl& x)
{
    x.SetCellText(1, 1, LoadResString(kIdName));
    x.SetCellText(1, 2, LoadResString(kIdTestMode));
    x.SetCellText(1, 3, LoadResString(kIdIlluminantKind));
    x.SetCellText(1, 4, LoadResString(kIdObserver));
}

} // namespace

float CellTextToFloat(const QString& text)
{
    // The C locale is created once and reused. Parsing with it keeps "." as the decimal point
    // whatever the process locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const QByteArray bytes = text.toUtf8();
    // With no end pointer, trailing text is ignored: "12.5abc" gives 12.5, and text with no number
    // at all gives 0.
    const double v = strtod_l(bytes.constData(), nullptr, cLocale);
    // strtof would give the infinity of that sign for a finite value beyond
    // float; a plain narrowing of such a value is undefined.
    if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX))
        return v > 0 ? HUGE_VALF : -HUGE_VALF;
    // NaN and the infinities pass through the narrowing unchanged.
    return float(v);
}

Cofficeexecl::Cofficeexecl() = default;

Cofficeexecl::Cofficeexecl(const QString& fileName) : m_strFileName(fileName) {}

Cofficeexecl::~Cofficeexecl() = default;

bool Cofficeexecl::NewWorkbook(QString* error)
{
    // A second open is refused with an empty error, and the workbook already open stays in use.
    if (IsOpen()) {
        if (error)
            error->clear();
        return false;
    }
    auto book = std::make_unique<Workbook>();
    book->Add(QStringLiteral("Sheet1"), 0);
    // A new workbook has one worksheet: one more goes after the last.
    m_sheet = book->Count() == 1 ? book->Add(QStringLiteral("Sheet2"), book->Count())
                                 : book->Item(QStringLiteral("Sheet2"));
    m_book = std::move(book);
    return true;
}

bool Cofficeexecl::OpenWorkbookSheet1(QString* error)
{
    return OpenWithSheet(QStringLiteral("Sheet1"), error);
}

bool Cofficeexecl::OpenWorkbookSheet2(QString* error)
{
    return OpenWithSheet(QStringLiteral("Sheet2"), error);
}

bool Cofficeexecl::OpenWithSheet(const QString& sheetName, QString* error)
{
    if (IsOpen()) {
        if (error)
            error->clear();
        return false;
    }
    auto book = std::make_unique<Workbook>();
    // The error text comes from Workbook::Load. m_book is still unset here, so the object stays
    // closed.
    if (!book->Load(m_strFileName, error))
        return false;
    Worksheet* sheet = book->Item(sheetName);
    if (!sheet) {
        // The loaded book is discarded along with the local pointer, so a missing worksheet also
        // leaves the object closed.
        if (error)
            *error = LoadResString(kIdNoSuchSheet).arg(sheetName, m_strFileName);
        return false;
    }
    // The book and the sheet are set together, and only on success.
    m_book = std::move(book);
    m_sheet = sheet;
    return true;
}

void Cofficeexecl::SetCellText(int row, int column, const QString& text)
{
    // With no worksheet, a write is dropped silently.
    if (m_sheet)
        m_sheet->SetText(row, column, text);
}

QString Cofficeexecl::CellText(int row, int column) const
{
    return m_sheet ? m_sheet->Text(row, column) : QString();
}

float Cofficeexecl::CellFloat(int row, int column) const
{
    // An empty cell reads as 0.
    return CellTextToFloat(CellText(row, column));
}

void Cofficeexecl::WriteSpectralHeader()
{
    WriteHeaderStart(*this);
    for (int i = 0; i < kSpectralColumns; ++i)
        SetCellText(1, kFirstSpectralColumn + i, QString::asprintf("%dnm", 360 + 10 * i));
}

void Cofficeexecl::WriteSpectralRecord(CColor* record, int n)
{
    // A null record, or no worksheet, writes nothing.
    if (!record || !m_sheet)
        return;
    auto writeRow = [&](int row, bool sce) {
        SetCellText(row, 1, record->m_strName);
        SetCellText(row, 2, GeometryLabel(sce, record->m_dataType));
        const QString illuminant = IlluminantName(record->m_nIlluminant);
        // An empty illuminant or observer name leaves that cell as it was, not blanked.
        if (!illuminant.isEmpty())
            SetCellText(row, 3, illuminant);
        const QString observer = ObserverText(record->m_nObserver);
        if (!observer.isEmpty())
            SetCellText(row, 4, observer);
        const float* spectrum = sce ? record->m_fSce : record->m_fSci;
        for (int i = 0; i < kSpectralColumns; ++i)
            SetCellText(row, kFirstSpectralColumn + i, QString::asprintf("%lf", double(spectrum[i])));
    };
    // Test mode 0 writes only row n (SCI), mode 1 only row n + 1 (SCE), and mode 2 both. Any other
    // mode writes nothing. ReadTestMode maps these rows back to the same modes.
    switch (record->m_nTestMode) {
    case 0: writeRow(n, false); break;
    case 1: writeRow(n + 1, true); break;
    case 2:
        writeRow(n, false);
        writeRow(n + 1, true);
        break;
    default: break;
    }
}

void Cofficeexecl::SetResultListContext(const ResultListContext& context)
{
    m_context = context;
}

ResultListContext Cofficeexecl::Context() const
{
    // When no context has been set, it is fetched on every call, so later changes in the program
    // are seen.
    return m_context ? *m_context : CurrentResultListContext();
}

void Cofficeexecl::WriteResultHeader()
{
    if (!m_sheet)
        return;
    WriteHeaderStart(*this);
    const ResultListContext context = Context();
    for (int i = 0; i < context.captions.size(); ++i)
        SetCellText(1, 4 + i + 1, context.captions[i].trimmed());
}

void Cofficeexecl::WriteResultRecord(CColor* record, int n)
{
    if (!record || !m_sheet)
        return;
    const ResultListContext context = Context();
    // Without a document, nothing is written and no standard is touched.
    if (!context.doc)
        return;
    CKestrelDoc& doc = *context.doc;
    CColor* standard = doc.m_pStandardColor;
    // WriteResultRows advances row through its reference, so the sets follow one another. Two sets
    // in test mode 2 fill rows n + 1 to n + 4.
    int row = n;
    for (const int set : SetsInUse(doc)) {
        const int observer = doc.m_nDegreeMode[set];
        const int illuminant = doc.m_nGyType[set];
        auto recompute = [&](CColor* c) {
            c->SetObserver(observer);
            c->SetIlluminant(illuminant);
        };
        // Under set 0 the standard is recognised by pointer; under later sets by name. A sample
        // named like the standard is therefore compared only under set 0.
        const bool compare = standard
                             && (set == 0 ? record != standard
                                          : record->m_strName != standard->m_strName);
        if (compare) {
            // A standard with Lab offsets keeps its values and is never recomputed.
            if (!standard->m_bLabOffset)
                recompute(standard);
            recompute(record);
            record->CompareWithStandard(standard);
            // The tolerance is evaluated only under set 0, against doc.m_pNorm.
            if (set == 0)
                record->EvaluateTolerance(doc.m_pNorm);
        } else if (!record->m_bLabOffset) {
            // A record that is not compared is recomputed only when it has no Lab offsets.
            recompute(record);
        }
        WriteResultRows(record, set, row, context);
    }
    // The standard colour goes back under set 1, so that the main view does
    // not show it under the last set walked. One with offsets was never
    // recomputed.
    if (standard && !standard->m_bLabOffset) {
        standard->SetObserver(doc.m_nDegreeMode[0]);
        standard->SetIlluminant(doc.m_nGyType[0]);
    }
}

void Cofficeexecl::WriteResultRows(CColor* record, int set, int& row, const ResultListContext& context)
{
    const CKestrelDoc& doc = *context.doc;
    std::array<QString, kResultColumnParamCount> sci, sce;
    // The parameter texts for SCI and SCE are computed once per set, before any row of that set is
    // written.
    FormatRowTexts(doc, *record, false, sci.data(), sce.data());

    std::vector<int> paramIndex;
    // Parameter indices are looked up once per caption, not once per row.
    paramIndex.reserve(size_t(context.captions.size()));
    for (const QString& caption : context.captions)
        paramIndex.push_back(ResultParamIndex(caption, context.paramNames));

    auto writeRow = [&](bool isSce) {
        // Because row is incremented first, the first row written is n + 1.
        ++row;
        SetCellText(row, 1, record->m_strName);
        SetCellText(row, 2, GeometryLabel(isSce, record->m_dataType));
        // The illuminant and observer cells show the set's settings from the document, not the
        // record's own.
        const QString illuminant = IlluminantName(doc.m_nGyType[set]);
        if (!illuminant.isEmpty())
            SetCellText(row, 3, illuminant);
        const QString observer = ObserverText(doc.m_nDegreeMode[set]);
        if (!observer.isEmpty())
            SetCellText(row, 4, observer);
        const QString* texts = isSce ? sce.data() : sci.data();
        const float* spectrum = isSce ? record->m_fSce : record->m_fSci;
        for (int i = 0; i < context.captions.size(); ++i)
            SetCellText(row, 4 + i + 1,
                        ResultColumnCell(context.captions[i], paramIndex[size_t(i)], texts, spectrum));
    };
    // ForEachGeometry calls writeRow for each geometry of the test mode; isSce selects the texts
    // and the spectrum.
    ForEachGeometry(record->m_nTestMode, writeRow);
}

bool Cofficeexecl::HasRecordAt(int n) const
{
    // A pair exists when either of its geometry cells in column 2 holds text.
    return !CellText(n, 2).isEmpty() || !CellText(n + 1, 2).isEmpty();
}

QString Cofficeexecl::ReadRecordName(int n) const
{
    const QString name = CellText(n, 1);
    // A pair with only an SCE row takes its name from row n + 1.
    return name.isEmpty() ? CellText(n + 1, 1) : name;
}

int Cofficeexecl::ReadTestMode(int n) const
{
    // Example: only row n + 1 labelled gives 1; both rows labelled give 2.
    const bool a = !CellText(n, 2).isEmpty(), b = !CellText(n + 1, 2).isEmpty();
    if (a && b)
        return 2;
    if (a)
        return 0;
    if (b)
        return 1;
    return -1;
}

std::optional<std::array<float, 4>> Cofficeexecl::ReadEnteredValues(int n) const
{
    const QString a = CellText(n, 2), b = CellText(n + 1, 2);
    // The plain "SCI" or "SCE" labels mark spectral data: kind 0 with three zeros.
    if (a == QStringLiteral("SCI") || b == QStringLiteral("SCE"))
        return std::array<float, 4>{0, 0, 0, 0};
    const bool sciLabel = a == QStringLiteral("SCI(Lab)") || a == QStringLiteral("SCI(XYZ)");
    const bool sceLabel = b == QStringLiteral("SCE(Lab)") || b == QStringLiteral("SCE(XYZ)");
    if (!sciLabel && !sceLabel)
        return std::nullopt;
    // A pair with only its SCE label reads its SCE row.
    const bool sceOnly = a.isEmpty();
    // Example: row n empty and row n + 1 "SCE(Lab)" read row n + 1 at columns 42, 44 and 46.
    const int row = sceOnly ? n + 1 : n;
    const bool xyz = sceOnly ? b == QStringLiteral("SCE(XYZ)") : a == QStringLiteral("SCI(XYZ)");
    // Values sit in every second column: XYZ at 36, 38 and 40 (kind 2), L*a*b* at 42, 44 and 46
    // (kind 1).
    const int first = xyz ? 36 : 42;   // AJ, AL, AN or AP, AR, AT
    return std::array<float, 4>{xyz ? 2.0f : 1.0f, CellFloat(row, first), CellFloat(row, first + 2),
                                CellFloat(row, first + 4)};
}

std::array<float, 86> Cofficeexecl::ReadSpectra(int n) const
{
    std::array<float, 86> values{};
    const bool a = !CellText(n, 2).isEmpty(), b = !CellText(n + 1, 2).isEmpty();
    if (!a && !b)
        return values;
    // A missing row is replaced by the other one, so a mode-0 pair fills both halves from row n.
    const int sciRow = a ? n : n + 1;
    const int sceRow = b ? n + 1 : n;
    for (int i = 0; i < kSpectralColumns; ++i) {
        values[size_t(i)] = CellFloat(sciRow, kFirstSpectralColumn + i);
        values[size_t(kSpectralColumns + i)] = CellFloat(sceRow, kFirstSpectralColumn + i);
    }
    return values;
}

bool Cofficeexecl::SaveAndQuit(QString* error)
{
    if (!IsOpen()) {
        if (error)
            error->clear();
        return false;
    }
    // When saving fails, the workbook stays open, so the caller can retry or quit without saving.
    if (!m_book->Save(m_strFileName, error))
        return false;
    QuitWithoutSaving();
    return true;
}

void Cofficeexecl::QuitWithoutSaving()
{
    // m_sheet was obtained from m_book, so it is cleared together with it.
    m_sheet = nullptr;
    m_book.reset();
}
