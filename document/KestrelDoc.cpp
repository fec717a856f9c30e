/*
 * Holds one standard record with its colour, a list of sample records, and a current colour that
 * is either the standard colour itself or a sample's colour compared against it. Every path that
 * builds records or colours first copies the document's settings into the shared record context
 * with SyncRecordContext, then builds a CSourceColor and wraps it in a CColor. A clarity reading
 * that arrives later is tied to one record through AwaitClarity and TakeClarity, with non-owning
 * pointers that each release path clears. Saving runs from SaveAs through SaveToPath or SaveAsPath
 * into writeByExtension, which writes ".lus" archives itself and hands any other extension to a
 * registered writer. An append to an archive remembers the file's earlier contents and a hash of
 * what was written, so a later Save can tell whether another program changed the file.
 */
#include "KestrelDoc.h"

#include "Archive.h"
#include "Color.h"
#include "Haze.h"
#include "Language.h"
#include "Norm.h"
#include "Press.h"
#include "ProfileFile.h"
#include "Prompt.h"
#include "ReferenceColors.h"
#include "SafeFile.h"
#include "Settings.h"
#include "SourceColor.h"
#include "StringTable.h"
#include "ViewServices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The extension by which a path is written: its last four characters,
// lower-cased (".lus", ".csv", ...).
QString extensionOf(const QString& path)
{
    // Example: "Report.CSV" gives ".csv", so writer keys only match when they are a dot and three
    // characters.
    return path.right(4).toLower();
}

// Turns a caller's extension into the key form that extensionOf produces. Example: " CSV" becomes
// ".csv", and ".Lus" becomes ".lus".
QString normalExtension(const QString& extension)
{
    QString e = extension.trimmed().toLower();
    if (!e.startsWith(u'.'))
        e.prepend(u'.');
    return e;
}

// The save dialog's title follows the language index: the texts of
// Simplified and Traditional Chinese for 0 and 1, the English ones for 2 and
// for any other index.
QString saveDialogTitle(bool bSave)
{
    const unsigned id = bSave ? IDS_SAVE_TITLE : IDS_SAVE_AS_TITLE;
    return LoadResStringOf(g_nLanguage == 0 || g_nLanguage == 1 ? g_nLanguage : 2, id);
}

// Lets callers read frame answers without checking for null. When no frame is attached, one shared
// default-constructed instance answers instead.
const IFrameServices& frameOrDefault(const IFrameServices* frame)
{
    static const IFrameServices defaults;
    return frame ? *frame : defaults;
}

} // namespace

// --- construction --------------------------------------------------------------

CKestrelDoc::CKestrelDoc()
    : m_strModel(QStringLiteral("Unknown")),
      m_pNorm(new CNorm),
      m_strSerial(QStringLiteral("Unknown"))
{
    // The document starts with no standard, no samples and its own norm, owned until the
    // destructor or OnNewDocument replaces it.
    m_nModelCode = kModelSpectral3;
    m_bNeutralBranding = 1;
    m_strTitle = LoadResString(IDS_DOC_TITLE);
}

// The shared context's norm pointer is cleared only while it still points at this document's norm,
// so that the context is not left with a deleted object. A norm installed by another document is
// left in place.
CKestrelDoc::~CKestrelDoc()
{
    releaseRecords();
    RecordContext& ctx = GetRecordContext();
    if (ctx.m_pNorm == m_pNorm)
        ctx.m_pNorm = nullptr;
    delete m_pNorm;
}

// An empty writer removes the entry for that extension. Keys are normalised, so "CSV" and ".csv"
// name the same entry.
void CKestrelDoc::SetExportWriter(const QString& extension, ExportWriter writer)
{
    if (writer)
        m_writers[normalExtension(extension)] = std::move(writer);
    else
        m_writers.erase(normalExtension(extension));
}

// Adapts a writer that gives no error text. When it fails, the save-failed message shows only the
// path.
void CKestrelDoc::SetExportWriter(const QString& extension,
                                  std::function<bool(CKestrelDoc&, const QString&)> writer)
{
    if (!writer)
        return SetExportWriter(extension, ExportWriter());
    SetExportWriter(extension, [writer = std::move(writer)](CKestrelDoc& doc, const QString& path,
                                                            QString*) { return writer(doc, path); });
}

// Copies the document's settings, norm pointer, reference colours and calibration parameters into
// the context that record and colour code reads. Each method that builds a record or compares
// colours calls this first, so the context matches the document at that moment.
void CKestrelDoc::SyncRecordContext()
{
    RecordContext& ctx = GetRecordContext();
    ctx.m_nMeasureMethod = m_nMeasureMethod;
    ctx.m_nHazeMode = m_nHazeMode;
    ctx.m_nHazeStandard = m_nHazeStandard;
    ctx.m_nModelCode = m_nModelCode;
    ctx.m_fCmcL = m_fCmcL;
    ctx.m_fCmcC = m_fCmcC;
    ctx.m_pNorm = m_pNorm;
    std::copy(std::begin(m_arrRefColors), std::end(m_arrRefColors), ctx.m_arrRefColors.begin());
    ctx.m_nRefColorCount = m_nRefColorCount;
    // The fitting tables the computation maps through are sorted (by
    // measured value) in the document itself, and stay so.
    SortFittingTables(m_calParams);
    ctx.m_calParams = m_calParams;
}

// --- life cycle ----------------------------------------------------------------

bool CKestrelDoc::OnNewDocument()
{
    // Setting the saved counter to the change counter makes the fresh document count as saved, as
    // a successful write does.
    m_nChangesSaved = m_nChanges;
    delete m_pNorm;
    // The context is pointed at the new norm at once, so that it never keeps the deleted one.
    m_pNorm = new CNorm;
    GetRecordContext().m_pNorm = m_pNorm;

    releaseRecords();

    // With no path and no save target, the next Save opens the dialog.
    m_strPathName.clear();
    m_bPathIsSaveTarget = false;

    // Print settings are read after setup and before the sync, so the synced context carries the
    // norm as they left it.
    LoadSetup();
    LoadPrintSettings();
    SyncRecordContext();
    return true;
}

// Setup values are written on close; records are not saved here.
void CKestrelDoc::OnCloseDocument()
{
    SaveSetup();
}

// The title always comes from the resource; the path given is ignored.
void CKestrelDoc::SetTitle(const QString&)
{
    m_strTitle = LoadResString(IDS_DOC_TITLE);
}

// Returns true when the caller may go on: nothing is pending, the user answered No, or the save
// succeeded. Returns false on Cancel or on a failed save.
bool CKestrelDoc::SaveModified()
{
    // A measurement or a clarity on its way is the document's, also when
    // what it holds is saved.
    const bool measurementOnItsWay = m_pFrameServices && m_pFrameServices->IsMeasurementOnItsWay();
    if (!IsDirty() && !IsAwaitingClarity() && !measurementOnItsWay)
        return true;
    const int answer = Prompts().MessageBox(LoadResString(IDS_ASK_SAVE_CHANGES), LoadResString(IDS_PROMPT),
                                            MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer != IDYES)
        return true;
    m_bSavingBeforeTheRecordsGo = true;
    // The flag is reset on every way out of SaveAs, and while it is set writeByExtension passes
    // true to the frame's DocumentToBeWritten.
    const auto done = qScopeGuard([this] { m_bSavingBeforeTheRecordsGo = false; });
    return SaveAs(true);
}

// After Yes with a successful save, or after No, the records are dropped and a fresh document is
// set up.
bool CKestrelDoc::PromptSaveChanges()
{
    if (!SaveModified())
        return false;
    OnNewDocument();
    return true;
}

// A path that is only part of a file (bHoldsWholeFile false) is kept as a folder hint for the
// dialog, and Save then asks for a name. An empty path never becomes a save target.
void CKestrelDoc::SetPathName(const QString& path, bool bHoldsWholeFile)
{
    m_strPathName = path;
    m_bPathIsSaveTarget = bHoldsWholeFile && !path.isEmpty();
    if (m_bPathIsSaveTarget) {
        // The document is the whole file: Save replaces it.
        m_nSaveMode = 0;
        m_strAppendPath.clear();
        m_strAppendBasePath.clear();
        m_appendBase = {};
    }
}

// --- records -------------------------------------------------------------------

QString CKestrelDoc::nextSampleName() const
{
    // Example: with automatic naming, a frame name "S" and four samples, the next name is "S005".
    // The number comes from the list size, so a removed sample can make a name come up again.
    const IFrameServices& frame = frameOrDefault(m_pFrameServices);
    if (!frame.AutoNameSamples())
        return frame.SampleName();
    return frame.SampleName() + QString::asprintf("%03d", int(m_listSamples.size()) + 1);
}

// Builds a haze-only record. Example: fHaze 10 gives haze values 9.8, 10 and 10, and the
// transmittance goes into all three slots.
CSourceColor* CKestrelDoc::makeHazeRecord(float fHaze, float fTrans, int nTime,
                                          const QString& name, std::optional<TestStandard> measuredUnder) const
{
    auto* rec = new CSourceColor;
    rec->m_bHaze = 1;
    rec->m_dataType = DataTypeHaze;
    rec->m_nTestMode = TestModeSci;
    rec->m_strName = name;
    rec->m_fHaze[0] = float(0.98 * double(fHaze));
    rec->m_fHaze[1] = fHaze;
    rec->m_fHaze[2] = fHaze;
    std::fill_n(rec->m_fTotalTrans, 3, fTrans);
    // The standard given with the reading wins over the document's. Any standard other than ISO is
    // stored as "ASTM".
    const TestStandard standard = measuredUnder.value_or(TestStandardOf(m_nHazeStandard));
    rec->m_strTestStandard = standard == TestStandard::ISO ? QStringLiteral("ISO") : QStringLiteral("ASTM");
    // The reading's time stamp is kept, as for every other record.
    rec->m_nTime = nTime;
    return rec;
}

// Uses the first set's observer and illuminant. A null pStandard gives a colour with nothing to
// compare against, and the caller owns the result.
CColor* CKestrelDoc::colorOf(const CSourceColor& record, CColor* pStandard) const
{
    return new CColor(record, m_nDegreeMode[0], m_nGyType[0], pStandard);
}

// The current colour (unless it is the standard colour), the standard colour,
// the standard record and every sample; all pointers null afterwards.
void CKestrelDoc::releaseRecords()
{
    // The awaited clarity is forgotten first, so that no clarity pointer outlives the records. The
    // current colour is released before the standard colour is deleted, because
    // releaseCurrentColor compares against m_pStandardColor to avoid deleting the same object
    // twice.
    ForgetAwaitedClarity();
    releaseCurrentColor();
    delete m_pStandardColor;
    m_pStandardColor = nullptr;
    delete m_pStandard;
    m_pStandard = nullptr;
    qDeleteAll(m_listSamples);
    m_listSamples.clear();
}

// The current colour may be the standard colour itself, since SetStandardColor points both at one
// object. It is deleted only when it is not, and a clarity colour pointing at it is cleared first.
void CKestrelDoc::releaseCurrentColor()
{
    if (m_pCurrentColor == m_pClarityColor)
        m_pClarityColor = nullptr;
    if (m_pCurrentColor != m_pStandardColor)
        delete m_pCurrentColor;
    m_pCurrentColor = nullptr;
}

CSourceColor* CKestrelDoc::installStandard(CSourceColor* pRecord)
{
    // The reading's record and its colour replace the standard; both count
    // the samples there are.
    ReplaceStandard(pRecord, colorOf(*pRecord, nullptr));
    SetSampleCount(int(m_listSamples.size()));
    return pRecord;
}

// A reading of the instrument: the given spectra, the frame's two reference
// spectra (the first the reading's own when it has one); the constructor
// runs the haze computation, under the standard the reading was measured
// under.
CSourceColor* CKestrelDoc::makeMeasurementRecord(const float* pSci, const float* pSce,
                                                 int nTestMode, int nTime,
                                                 const QString& name, const float* pRefSci,
                                                 std::optional<TestStandard> measuredUnder) const
{
    // The scope object lives until the function returns, so it covers the record's construction.
    // Without a given standard, no scope is opened here.
    std::optional<HazeStandardScope> scope;
    if (measuredUnder)
        scope.emplace(NumberOf(*measuredUnder));
    const HazeReferences& refs = GetRecordContext().References();
    auto* record = new CSourceColor(nTestMode, pSci, pSce, pRefSci ? pRefSci : refs.m_arrCalSpectrum1,
                                    refs.m_arrCalSpectrum2, nTime, name);
    // Marks whether the reading brought its own first reference spectrum or used the context's.
    record->m_bOwnPass = pRefSci != nullptr;
    return record;
}

// The context is synced before the record is built, because makeMeasurementRecord reads its
// references from the context.
CSourceColor* CKestrelDoc::SetColorStandard(const float* pSci, const float* pSce, int nTestMode, int nTime,
                                            const float* pRefSci, std::optional<TestStandard> measuredUnder)
{
    SyncRecordContext();
    return installStandard(makeMeasurementRecord(pSci, pSce, nTestMode, nTime,
                                                 frameOrDefault(m_pFrameServices).StandardName(), pRefSci,
                                                 measuredUnder));
}

CSourceColor* CKestrelDoc::SetHazeStandard(float fHaze, float fTrans, int nTime,
                                           std::optional<TestStandard> measuredUnder)
{
    SyncRecordContext();
    return installStandard(makeHazeRecord(fHaze, fTrans, nTime, frameOrDefault(m_pFrameServices).StandardName(),
                                          measuredUnder));
}

// Takes ownership of pRecord. The standard and its colour get the count the list will have after
// the append; example: three samples give a count of 4.
CSourceColor* CKestrelDoc::addSample(CSourceColor* pRecord)
{
    SetDirty();
    const int count = int(m_listSamples.size()) + 1;
    if (m_pStandard)
        m_pStandard->m_nSampleCount = count;
    if (m_pStandardColor)
        m_pStandardColor->m_nSampleCount = count;
    m_listSamples.append(pRecord);
    // The new current colour is compared against the standard colour, and the previous current
    // colour is released.
    releaseCurrentColor();
    m_pCurrentColor = colorOf(*pRecord, m_pStandardColor);
    return pRecord;
}

CSourceColor* CKestrelDoc::AddColorSample(const float* pSci, const float* pSce, int nTestMode, int nTime,
                                          const float* pRefSci, std::optional<TestStandard> measuredUnder)
{
    SyncRecordContext();
    const IFrameServices& frame = frameOrDefault(m_pFrameServices);
    CSourceColor* rec =
        makeMeasurementRecord(pSci, pSce, nTestMode, nTime, nextSampleName(), pRefSci, measuredUnder);
    // On a haze model in average mode, the record's own haze and transmittance are replaced in all
    // three slots by the frame's averages.
    if (IsHazeModel() && frame.IsAverageMode()) {
        std::fill_n(rec->m_fHaze, 3, frame.AvgHaze());
        std::fill_n(rec->m_fTotalTrans, 3, frame.AvgTransmittance());
    }
    return addSample(rec);
}

CSourceColor* CKestrelDoc::AddHazeSample(float fHaze, float fTrans, int nTime,
                                         std::optional<TestStandard> measuredUnder)
{
    SyncRecordContext();
    return addSample(makeHazeRecord(fHaze, fTrans, nTime, nextSampleName(), measuredUnder));
}

// The document owns the copy, and the caller keeps its own record.
void CKestrelDoc::AddSampleCopy(const CSourceColor& record)
{
    SyncRecordContext();
    SetDirty();
    auto* copy = new CSourceColor(record);
    m_listSamples.append(copy);
    releaseCurrentColor();
    m_pCurrentColor = colorOf(*copy, m_pStandardColor);
}

// Takes ownership of pColor. The previous current colour and the previous standard colour are
// deleted unless either is pColor itself. Afterwards both pointers point at pColor, which the
// release paths depend on.
CColor* CKestrelDoc::SetStandardColor(CColor* pColor)
{
    SetDirty();
    if (m_pCurrentColor != pColor)
        releaseCurrentColor();
    if (m_pStandardColor != pColor)
        delete m_pStandardColor;
    m_pStandardColor = pColor;
    m_pCurrentColor = pColor;
    return pColor;
}

// The colour is replaced first. The old record's awaited clarity is forgotten before the record is
// deleted, so the clarity pointer never refers to freed memory.
void CKestrelDoc::ReplaceStandard(CSourceColor* pRecord, CColor* pColor)
{
    SetStandardColor(pColor);
    // The standard record it replaces leaves the document.
    forgetClarityOf(m_pStandard);
    delete m_pStandard;
    m_pStandard = pRecord;
}

// Takes ownership of pColor unless it is the standard colour. When pRecord is the awaited sample
// record, pColor becomes its clarity colour, so TakeClarity can update it.
void CKestrelDoc::SetCurrentColor(CColor* pColor, const CSourceColor* pRecord)
{
    if (m_pCurrentColor != pColor && m_pCurrentColor == m_pClarityColor)
        m_pClarityColor = nullptr;
    if (m_pCurrentColor != pColor && m_pCurrentColor != m_pStandardColor)
        delete m_pCurrentColor;
    m_pCurrentColor = pColor;
    if (pRecord && pRecord == m_pClarityRecord && pRecord != m_pStandard)
        m_pClarityColor = pColor;
}

// Re-applies the first set's observer and illuminant to the standard colour and to a compared
// current colour. The compared colour is then compared with its standard again, so its difference
// follows the new setting.
void CKestrelDoc::ApplyFirstSetToColors()
{
    if (!m_pStandardColor)
        return;
    const int obs = m_nDegreeMode[0], ill = m_nGyType[0];
    m_pStandardColor->SetObserverIlluminant(obs, ill);
    if (m_pCurrentColor && m_pCurrentColor != m_pStandardColor) {
        m_pCurrentColor->SetObserverIlluminant(obs, ill);
        if (CColor* standard = m_pCurrentColor->GetStandard())
            m_pCurrentColor->CompareWithStandard(standard);
    }
}

// Promotes a sample to the standard. It refuses null, the current standard, and a record that is
// not in the list.
bool CKestrelDoc::MakeStandard(CSourceColor* pRecord)
{
    if (!pRecord || pRecord == m_pStandard)
        return false;
    const qsizetype index = m_listSamples.indexOf(pRecord);
    if (index < 0)
        return false;
    SyncRecordContext();
    CColor* color = colorOf(*pRecord, nullptr);
    // Example: with no standard colour and five samples, the new standard counts 5; otherwise it
    // takes over the old standard colour's count.
    const int count = m_pStandardColor ? m_pStandardColor->m_nSampleCount
                                       : int(m_listSamples.size());
    pRecord->m_nSampleCount = count;
    color->m_nSampleCount = count;
    if (m_pStandard)
        m_listSamples[index] = m_pStandard;   // the old standard keeps its own count
    else
        m_listSamples.removeAt(index);
    m_pStandard = pRecord;
    // Releases the previous current colour, and the new standard's colour becomes current.
    SetStandardColor(color);
    return true;
}

// Returns 1 when the record was in the list and was deleted, otherwise 0. Afterwards the current
// colour is the last sample's colour, built without a standard, or the standard colour (which may
// be null) when no sample is left.
int CKestrelDoc::RemoveSample(CSourceColor* pRecord)
{
    const qsizetype index = pRecord ? m_listSamples.indexOf(pRecord) : -1;
    if (index < 0)
        return 0;
    m_listSamples.removeAt(index);
    forgetClarityOf(pRecord);
    delete pRecord;
    SetSampleCount(int(m_listSamples.size()));
    SyncRecordContext();
    SetCurrentColor(m_listSamples.isEmpty() ? m_pStandardColor
                                            : colorOf(*m_listSamples.last(), nullptr));
    return 1;
}

// Only the samples go. The standard, the current colour and the sample counts are left as they
// were.
void CKestrelDoc::DeleteAllSamples()
{
    for (const CSourceColor* s : std::as_const(m_listSamples))
        forgetClarityOf(s);
    qDeleteAll(m_listSamples);
    m_listSamples.clear();
}

// Ties a pending clarity reading to a record. Calling again with the same record only replaces the
// press, and a null record ends the wait and drops the press.
void CKestrelDoc::AwaitClarity(CSourceColor* pRecord, std::shared_ptr<CPress> press)
{
    if (pRecord != m_pClarityRecord) {
        m_pClarityRecord = pRecord;
        // The compared colour built of a sample just filed.
        m_pClarityColor = pRecord && pRecord != m_pStandard && m_pCurrentColor != m_pStandardColor
                              ? m_pCurrentColor
                              : nullptr;
    }
    m_pClarityPress = pRecord ? std::move(press) : nullptr;
}

// Only the press that was awaited counts, matched by address. Any other press returns false and
// leaves the wait in place.
bool CKestrelDoc::TakeClarity(const CPress& press)
{
    CSourceColor* record = m_pClarityRecord;
    if (!record || m_pClarityPress.get() != &press)
        return false;
    // The colour of that record, wherever it stands now: the standard
    // colour, or the compared colour built of it while it is shown.
    CColor* color = record == m_pStandard                                   ? m_pStandardColor
                    : m_pClarityColor && m_pClarityColor == m_pCurrentColor ? m_pCurrentColor
                                                                            : nullptr;
    // The wait ends before the end state is checked, so a press that ended without a result also
    // ends it.
    ForgetAwaitedClarity();
    if (press.GetEnd() != CPress::End::Came)
        return false;
    SetDirty();
    record->m_fClarity = press.Clarity();
    if (color)
        color->m_fClarity = press.Clarity();
    // The compared colour's difference and verdict follow, its own clarity
    // or its standard's having come.
    if (m_pCurrentColor && m_pCurrentColor != m_pStandardColor && (color || record == m_pStandard)) {
        if (CColor* standard = m_pCurrentColor->GetStandard()) {
            SyncRecordContext();
            m_pCurrentColor->CompareWithStandard(standard);
        }
    }
    return true;
}

// Clears the pointers without deleting anything, since none of them owns its object.
void CKestrelDoc::ForgetAwaitedClarity()
{
    m_pClarityRecord = nullptr;
    m_pClarityPress.reset();
    m_pClarityColor = nullptr;
}

void CKestrelDoc::forgetClarityOf(const CSourceColor* pRecord)
{
    if (pRecord && pRecord == m_pClarityRecord)
        ForgetAwaitedClarity();
}

// Nothing is counted without a standard colour, even when a standard record exists.
void CKestrelDoc::SetSampleCount(int nCount)
{
    if (!m_pStandardColor)
        return;
    m_pStandardColor->m_nSampleCount = nCount;
    if (m_pStandard)
        m_pStandard->m_nSampleCount = nCount;
}

// A sample measured in SCI or SCE alone takes one row, any other mode two. Example: one SCI sample
// and two in another mode give 1 + 2 + 2 = 5 rows.
int CKestrelDoc::CountResultRows() const
{
    int rows = 0;
    for (const CSourceColor* s : m_listSamples)
        rows += (s->m_nTestMode == TestModeSci || s->m_nTestMode == TestModeSce) ? 1 : 2;
    return rows;
}

// Both ends of the range count as haze models.
bool CKestrelDoc::IsHazeModel() const
{
    return m_nModelCode >= kModelHazeFirst && m_nModelCode <= kModelHazeLast;
}

void CKestrelDoc::SetDeviceInfo(const DeviceInfoRecord& info)
{
    m_deviceInfo = info;   // with it the type code, model-row switch and brand flag
    SyncRecordContext();
}

void CKestrelDoc::SetCalibrationParameters(const CalibrationParameterBlock& params)
{
    m_calParams = params;
    SyncRecordContext();
}

// --- settings files ------------------------------------------------------------

void CKestrelDoc::LoadSetup()
{
    // The default setup file is installed before the setup file is read.
    InstallDefaultSetupIni();
    const ProfileFile ini = m_settingsFiles.LoadSetupIni(SetupIniPath());
    // Each value as the profile functions give it to a 256-character buffer.
    const auto text = [&ini](const char* section, const char* key, const char* def) {
        return ini.Value(QLatin1String(section), QLatin1String(key), QLatin1String(def)).left(255);
    };
    const auto number = [&text](const char* section, const char* key, const char* def) {
        return SettingsTextToInt(text(section, key, def));
    };

    // Both CMC weights default to 1 when their keys are missing.
    m_fCmcL = float(SettingsTextToDouble(text("DEcmc", "l", "1")));
    m_fCmcC = float(SettingsTextToDouble(text("DEcmc", "c", "1")));
    m_nGyType[0] = number("setup", "m_nGyType", "0");
    m_nDegreeMode[0] = number("setup", "Degree_mode", "0");
    m_nDataStyle[0] = number("setup", "datastyle2", "0");
    m_nGyType[1] = number("setup", "m_nGyType2", "0");
    m_nDegreeMode[1] = number("setup", "Degree_mode2", "0");
    m_nDataStyle[1] = number("setup", "datastyle3", "0");
    m_nGyType[2] = number("setup", "m_nGyType3", "0");
    m_nDegreeMode[2] = number("setup", "Degree_mode3", "0");
    // Measuring method and haze mode are read but always start as 1.
    number("setup", "measure_method", "0");
    m_nMeasureMethod = 1;
    m_nTestMode = number("setup", "test_mode", "0");
    number("setup", "hazeMode", "0");
    m_nHazeMode = 1;
    m_nHazeStandard = number("setup", "hazeStand", "0");
    m_nHazeCaliber = number("setup", "hazeCaliber", "0");
    SyncRecordContext();
}

// Writes only the seven keys listed here. Observer, illuminant and data style are read by
// LoadSetup but not written back by this method.
bool CKestrelDoc::SaveSetup()
{
    SyncRecordContext();
    const QString setup = QStringLiteral("setup");
    return m_settingsFiles.WriteSetupKeys({
        {QStringLiteral("DEcmc"), QStringLiteral("l"), SettingsFloatText(m_fCmcL)},
        {QStringLiteral("DEcmc"), QStringLiteral("c"), SettingsFloatText(m_fCmcC)},
        {setup, QStringLiteral("measure_method"), SettingsIntText(m_nMeasureMethod)},
        {setup, QStringLiteral("test_mode"), SettingsIntText(m_nTestMode)},
        {setup, QStringLiteral("hazeMode"), SettingsIntText(m_nHazeMode)},
        {setup, QStringLiteral("hazeStand"), SettingsIntText(m_nHazeStandard)},
        {setup, QStringLiteral("hazeCaliber"), SettingsIntText(m_nHazeCaliber)},
    });
}

// When reading fails, the report texts keep their previous values.
void CKestrelDoc::LoadPrintSettings()
{
    ReportTexts texts;
    if (!m_settingsFiles.ReadPrintSettings(PrintSettingsPath(g_nLanguage), &texts, m_pNorm))
        return;
    m_strReportTitle = texts.m_strReportTitle;
    m_strSampleName = texts.m_strSampleName;
    m_strCompany = texts.m_strCompany;
    m_strDepartment = texts.m_strDepartment;
    m_strTester = texts.m_strTester;
}

// An empty settings path returns false without writing.
bool CKestrelDoc::SavePrintSettings()
{
    SyncRecordContext();
    const QString path = PrintSettingsPath(g_nLanguage);
    if (path.isEmpty())
        return false;
    const ReportTexts texts{m_strReportTitle, m_strSampleName, m_strCompany, m_strDepartment,
                            m_strTester};
    QString error;
    if (!m_settingsFiles.WritePrintSettings(path, texts, *m_pNorm, &error)) {
        qWarning("print settings not saved: %s", qPrintable(error));
        return false;
    }
    return true;
}

// --- reference colours -----------------------------------------------------------

void CKestrelDoc::LoadReferenceColors()
{
    // A negative count means failure: the user is told, and count and context stay as they were.
    QString error;
    const int n = ReadReferenceColors(m_arrRefColors, kRefColorCount, &error);
    if (n < 0) {
        qWarning("reference colours: %s", qPrintable(error));
        AfxMessageBox(LoadResString(IDS_RECORD_OPEN_ERROR));
        return;
    }
    // The count never shrinks. Example: eight colours held before and five read now leave a count
    // of 8.
    m_nRefColorCount = std::max(m_nRefColorCount, n);
    SyncRecordContext();
}

// --- archive and saving ------------------------------------------------------------

void CKestrelDoc::warn(const QString& text) const
{
    Prompts().MessageBox(text, LoadResString(IDS_PROMPT), MB_OK | MB_ICONEXCLAMATION);
}

// Any mode other than 1 builds a whole new file. Mode 1 keeps the file's earlier contents and adds
// this document's group.
CKestrelDoc::BuildResult CKestrelDoc::buildArchive(int32_t nSaveMode, const QString& appendPath,
                                                   bool bFreshBase, QByteArray* bytes,
                                                   LusArchive::AppendBase* usedBase) const
{
    if (!m_pStandard)
        return BuildResult::NoStandard;
    if (nSaveMode != 1) {
        *bytes = LusArchive::NewFileBytes(*m_pNorm, m_nStandardCount, *m_pStandard, m_listSamples);
        return BuildResult::Ok;
    }
    // An append keeps what the file held before this document first added
    // its group; a later save of the same document replaces only that group.
    LusArchive::AppendBase base;
    // The remembered base is reused only when this is not a fresh Save As, the path is the one
    // appended to before, and the file is still exactly as it was written; otherwise the base is
    // read from disk again.
    if (!bFreshBase && !m_strAppendBasePath.isEmpty() && m_strAppendBasePath == appendPath) {
        if (!appendFileUnchanged())
            return BuildResult::Changed;
        base = m_appendBase;
    } else {
        switch (LusArchive::ReadAppendBase(appendPath, &base)) {
        case LusArchive::ReadStatus::Ok: break;
        case LusArchive::ReadStatus::CannotRead: return BuildResult::CannotRead;
        case LusArchive::ReadStatus::WrongVersion: return BuildResult::WrongVersion;
        case LusArchive::ReadStatus::Damaged: return BuildResult::Damaged;
        }
    }
    *bytes = LusArchive::AppendedFileBytes(base, m_nStandardCount,
                                           LusArchive::GroupBytes(*m_pStandard, m_listSamples));
    if (usedBase)
        *usedBase = std::move(base);
    return BuildResult::Ok;
}

void CKestrelDoc::Serialize(CArchive& ar)
{
    // Loading does nothing here. When storing, each failure to build the bytes is thrown as a
    // CArchiveException.
    if (!ar.IsStoring())
        return;
    QByteArray bytes;
    switch (buildArchive(m_nSaveMode, m_strAppendPath, false, &bytes, nullptr)) {
    case BuildResult::Ok: break;
    case BuildResult::NoStandard: throw CArchiveException("the document has no standard");
    case BuildResult::CannotRead: throw CArchiveException("the file to append to cannot be read");
    case BuildResult::WrongVersion: throw CArchiveException("the file to append to has another version");
    case BuildResult::Damaged: throw CArchiveException("the file to append to is damaged");
    case BuildResult::Changed: throw CArchiveException("the file was changed since it was saved");
    }
    ar.WriteBytes(bytes.constData(), bytes.size());
}

// Each build failure gets its own message and returns false without touching the file.
bool CKestrelDoc::writeArchive(const QString& path, int32_t nSaveMode, const QString& appendPath,
                               bool bFreshBase)
{
    QByteArray bytes;
    LusArchive::AppendBase base;
    switch (buildArchive(nSaveMode, appendPath, bFreshBase, &bytes, &base)) {
    case BuildResult::Ok:
        break;
    case BuildResult::WrongVersion:
        AfxMessageBox(LoadResString(IDS_SAVE_VERSION_MISMATCH), MB_ICONEXCLAMATION);
        return false;
    case BuildResult::Damaged:
        warn(LoadResString(IDS_SAVE_DAMAGED).arg(QDir::toNativeSeparators(appendPath)));
        return false;
    case BuildResult::CannotRead:
        warn(LoadResString(IDS_SAVE_CANNOT_READ).arg(QDir::toNativeSeparators(appendPath)));
        return false;
    case BuildResult::NoStandard:
        warn(LoadResString(IDS_MEASURE_STANDARD_FIRST));
        return false;
    case BuildResult::Changed:
        warn(LoadResString(IDS_SAVE_FILE_CHANGED).arg(QDir::toNativeSeparators(appendPath)));
        return false;
    }
    QString error;
    // A file that the open command would refuse is not written.
    if (bytes.size() > LusArchive::kMaxFileBytes)
        error = LoadResString(IDS_SAVE_TOO_BIG).arg(LusArchive::kMaxFileBytes >> 20);
    if (!error.isEmpty() || !WriteFileReplacing(path, bytes, &error)) {
        QString where = QDir::toNativeSeparators(path);
        if (!error.isEmpty())
            where += u'\n' + error;
        warn(LoadResString(IDS_SAVE_FAILED).arg(where));
        return false;
    }
    // After an append, the base, the written size and a SHA-256 of the written bytes are kept, so
    // appendFileUnchanged can detect changes made by other programs. Any other mode drops them,
    // and a size of -1 matches no file.
    if (nSaveMode == 1) {
        m_strAppendBasePath = appendPath;
        m_appendBase = std::move(base);
        m_nAppendWrittenSize = bytes.size();
        m_appendWrittenHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    } else {
        m_strAppendBasePath.clear();
        m_appendBase = {};
        m_nAppendWrittenSize = -1;
        m_appendWrittenHash.clear();
    }
    return true;
}

// The size is checked first, so a changed length fails without reading the file. Otherwise the
// whole content is hashed, and atEnd makes sure all of it was read.
bool CKestrelDoc::appendFileUnchanged() const
{
    QFile file(m_strAppendBasePath);
    if (file.size() != m_nAppendWrittenSize || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) && file.atEnd()
           && hash.result() == m_appendWrittenHash;
}

// Writes the archive itself, or calls the writer registered for the extension. writerExistsFor has
// already warned about an extension with neither.
bool CKestrelDoc::writeByExtension(const QString& path, int32_t nSaveMode,
                                   const QString& appendPath, bool bFreshBase)
{
    const QString ext = extensionOf(path);
    if (!writerExistsFor(path))
        return false;
    if (m_pFrameServices)
        m_pFrameServices->DocumentToBeWritten(m_bSavingBeforeTheRecordsGo);
    // What the file holds: the changes made by now. What comes from here on
    // (a reading filed while the message below is open) is not in it.
    const uint64_t changesWritten = m_nChanges;
    if (ext == QLatin1String(".lus")) {
        if (!writeArchive(path, nSaveMode, appendPath, bFreshBase))
            return false;
    } else {
        const auto writer = m_writers.find(ext);
        QString error;
        if (!writer->second(*this, path, &error)) {
            QString where = QDir::toNativeSeparators(path);
            if (!error.isEmpty())
                where += u'\n' + error;
            warn(LoadResString(IDS_SAVE_FAILED).arg(where));
            return false;
        }
    }

    Prompts().MessageBox(LoadResString(IDS_SAVE_SUCCESS), LoadResString(IDS_PROMPT),
                         MB_OK | MB_ICONEXCLAMATION);
    // The document's save state changes only after the file was written and the success message
    // was closed.
    m_nSaveMode = nSaveMode;
    m_strAppendPath = appendPath;
    m_strPathName = path;
    m_bPathIsSaveTarget = true;
    m_nChangesSaved = changesWritten;
    SetTitle(path);
    if (m_pFrameServices)
        m_pFrameServices->UpdateMainTitle();
    return true;
}

// Save after an append rebuilds the file from the remembered base. When the file has changed
// since, the user can choose a new name (Yes), or the save stops and returns false (No).
bool CKestrelDoc::SaveToPath(const QString& path)
{
    // After an append, Save rebuilds the file from what it held before this
    // document's group; whatever was added to it since would be lost.
    if (m_nSaveMode == 1 && extensionOf(path) == QLatin1String(".lus")
        && !m_strAppendBasePath.isEmpty() && m_strAppendBasePath == m_strAppendPath
        && !appendFileUnchanged()) {
        if (Prompts().MessageBox(LoadResString(IDS_SAVE_FILE_CHANGED_ASK)
                                     .arg(QDir::toNativeSeparators(m_strAppendPath)),
                                 LoadResString(IDS_PROMPT), MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            return SaveAs(false);
        return false;
    }
    return writeByExtension(path, m_nSaveMode, m_strAppendPath, false);
}

// ".lus" is always accepted. Any other extension needs a registered writer; without one the user
// is warned and false is returned.
bool CKestrelDoc::writerExistsFor(const QString& path) const
{
    const QString ext = extensionOf(path);
    if (ext == QLatin1String(".lus") || m_writers.count(ext))
        return true;
    warn(LoadResString(IDS_SAVE_NO_WRITER).arg(QDir::toNativeSeparators(path)));
    return false;
}

// A new file gets mode 0. An existing archive is appended to on Yes (mode 1) or replaced with a
// new archive on No (mode 2), and Cancel stops. Any other existing file is replaced after OK.
bool CKestrelDoc::SaveAsPath(const QString& path)
{
    // A type without a writer is refused before any question about the file.
    if (!writerExistsFor(path))
        return false;
    const QString caption = LoadResString(IDS_PROMPT);
    int32_t mode = 0;
    QString appendPath;
    if (QFileInfo::exists(path)) {
        if (extensionOf(path) == QLatin1String(".lus")) {
            switch (Prompts().MessageBox(path + LoadResString(IDS_FILE_EXISTS_APPEND), caption,
                                         MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDYES:
                appendPath = path;
                mode = 1;
                break;
            case IDNO:
                mode = 2;
                break;
            default:
                return false;
            }
        } else {
            if (Prompts().MessageBox(path + u'\n' + LoadResString(IDS_FILE_EXISTS_REPLACE), caption,
                                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return false;
            appendPath = path;
            mode = 1;   // only the archive writer looks at the mode
        }
    }
    return writeByExtension(path, mode, appendPath, true);
}

// Save with a path that is a save target writes at once. Any other case opens the dialog, which
// asks nothing about existing files.
bool CKestrelDoc::SaveAs(bool bSave)
{
    if (bSave && m_bPathIsSaveTarget && !m_strPathName.isEmpty())
        return SaveToPath(m_strPathName);

    // No name is proposed: the document's path may be a file it holds only
    // part of, and a name taken over by mistake would replace that file.
    // The dialog opens in the folder of the path.
    const QString folder = m_strPathName.isEmpty() ? QString()
                                                   : QFileInfo(m_strPathName).absolutePath();
    QString chosenFilter;
    // SaveAsPath asks about an existing file itself (for an archive "Yes"
    // means append): the dialog asks nothing.
    QString path = Prompts().GetSaveFileName(saveDialogTitle(bSave), folder,
                                             LoadResString(IDS_SAVE_FILTER), &chosenFilter,
                                             OverwriteQuestion::Caller);
    if (path.isEmpty())
        return false;
    // A name typed without an extension takes the chosen type's.
    if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir())
        path += DefaultExtensionOf(chosenFilter, QStringLiteral(".cpx"));
    return SaveAsPath(path);
}
