#pragma once
// The one document of the program: the current standard and the samples
// measured against it, the colour shown now, the tolerance record, the
// measurement settings, the report header texts, the instrument's device
// information and calibration parameters, and the reference colours.
//
// Members are public: the dialogs, the link and the view read them directly,
// and some write them. Every colour the document builds uses illuminant /
// observer set 1. Whoever changes a setting that the records read (measuring
// method, haze mode and standard, type code, CMC factors, tolerance record,
// calibration parameters) directly calls SyncRecordContext() afterwards; the
// document's own operations do so themselves before they build records.
//
// User-interface thread only.

#include "DeviceRecords.h"
#include "RecordContext.h"
#include "LusArchive.h"
#include "Settings.h"
#include "TestStandard.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class CArchive;
class CColor;
class CNorm;
class CPress;
class CSourceColor;
class IFrameServices;
class IViewServices;

class CKestrelDoc
{
public:
    CKestrelDoc();
    virtual ~CKestrelDoc();
    CKestrelDoc(const CKestrelDoc&) = delete;
    CKestrelDoc& operator=(const CKestrelDoc&) = delete;

    // --- services ----------------------------------------------------------
    // Not owned; null: no view / no frame (defaults, no-ops).
    void SetViewServices(IViewServices* view) { m_pViewServices = view; }
    void SetFrameServices(IFrameServices* frame) { m_pFrameServices = frame; }
    IViewServices* GetViewServices() const { return m_pViewServices; }

    // The writer of a file type other than .lus ("csv", "cpx", "qtx"): given
    // the document and the path it writes the file and answers success; on
    // failure it may say why in error (shown under the path). A type without
    // a writer is refused by Save As with a message.
    using ExportWriter = std::function<bool(CKestrelDoc&, const QString& path, QString* error)>;
    void SetExportWriter(const QString& extension, ExportWriter writer);
    void SetExportWriter(const QString& extension,
                         std::function<bool(CKestrelDoc&, const QString& path)> writer);

    // Copies the settings that the records read into the record context.
    void SyncRecordContext();

    // --- life cycle ----------------------------------------------------------
    // Clears the document and reads setup.ini and the print-settings file.
    virtual bool OnNewDocument();
    // Writes setup.ini.
    virtual void OnCloseDocument();
    // The title is always "Orvela" (string 32798), whatever is given.
    void SetTitle(const QString& title);
    QString GetTitle() const { return m_strTitle; }
    // Asks whether to save a changed document ("你是否保存现有数据", Yes / No /
    // Cancel; Yes saves with SaveAs(true)); asks nothing when it is not
    // changed, no record awaits its clarity and no measurement is on its way
    // for it (the frame says). False when the user cancelled or the save
    // failed. The commands that replace the document's records ask this
    // first: its save waits for the measurement and the clarity on their
    // way, which would be lost with the records.
    bool SaveModified();
    // SaveModified, then clears the document. False when the user cancelled
    // or the save failed; the document is then unchanged.
    bool PromptSaveChanges();

    // --- path --------------------------------------------------------------
    QString GetPathName() const { return m_strPathName; }
    // Gives the document a path (shown in the caption). Save writes to it only
    // when the document holds the whole file: pass bHoldsWholeFile for a file
    // that was read in full; records taken from part of a file, or from the
    // instrument, leave Save asking for a name.
    void SetPathName(const QString& path, bool bHoldsWholeFile = false);
    // True when Save writes to the path without asking.
    bool IsPathSaveTarget() const { return m_bPathIsSaveTarget; }

    // --- archive and saving ----------------------------------------------------
    // Storing: the archive of the document as the save mode asks (a new file,
    // or the kept groups of an appended file followed by the current group).
    // Throws CArchiveException when an append has nothing to build on.
    // Loading does nothing.
    virtual void Serialize(CArchive& ar);
    // Save (bSave true: write to the document's path when Save may use it)
    // or Save As (ask for a name). True when the file was written.
    bool SaveAs(bool bSave);
    // Save As with a name already chosen: the questions about an existing
    // file, then the writer of the extension.
    bool SaveAsPath(const QString& path);
    // Writes to path with the writer of its extension, without questions,
    // keeping the save mode. True when written.
    bool SaveToPath(const QString& path);

    // --- standard and samples ------------------------------------------------
    // A reading's record, which they answer. pRefSci: the light without
    // specimen it is computed against when it is the specimen's own (its
    // pass at the compensation port under ISO); null for the haze
    // calibration's. measuredUnder: the test standard the reading was
    // measured under, which its record is computed and labelled under; none:
    // the document's.
    CSourceColor* SetColorStandard(const float* pSci, const float* pSce, int nTestMode, int nTime,
                                   const float* pRefSci = nullptr,
                                   std::optional<TestStandard> measuredUnder = std::nullopt);
    CSourceColor* SetHazeStandard(float fHaze, float fTrans, int nTime,
                                  std::optional<TestStandard> measuredUnder = std::nullopt);
    CSourceColor* AddColorSample(const float* pSci, const float* pSce, int nTestMode, int nTime,
                                 const float* pRefSci = nullptr,
                                 std::optional<TestStandard> measuredUnder = std::nullopt);
    CSourceColor* AddHazeSample(float fHaze, float fTrans, int nTime,
                                std::optional<TestStandard> measuredUnder = std::nullopt);
    void AddSampleCopy(const CSourceColor& record);
    // The colour becomes the standard colour and the current colour; the
    // standard record is the caller's to match.
    CColor* SetStandardColor(CColor* pColor);
    // A standard from elsewhere (typed in, a standard database, a record
    // file) replaces the standard record and its colour, both taken over;
    // the samples stay.
    void ReplaceStandard(CSourceColor* pRecord, CColor* pColor);
    // pRecord: the sample the colour is built of, where it is one (a clicked
    // row), so that a clarity on its way for it completes what is shown.
    void SetCurrentColor(CColor* pColor, const CSourceColor* pRecord = nullptr);
    // After set 1's observer or illuminant changed: the standard colour and
    // the compared colour are computed under the new set 1, and a compared
    // sample is compared with the standard again, as a click on its row
    // would build it.
    void ApplyFirstSetToColors();
    bool MakeStandard(CSourceColor* pRecord);
    int RemoveSample(CSourceColor* pRecord);
    void DeleteAllSamples();
    void SetSampleCount(int nCount);

    // A record awaits its clarity: pRecord, just filed of a reading (the
    // current colour is built of it), whose clarity the press given brings
    // (none yet while the user is asked to move the sample). The record
    // keeps its clarity of 0 (not measured) until then; it is forgotten when
    // it leaves the document, and wherever it stands meanwhile (made the
    // standard, or a sample again) the clarity is its own.
    void AwaitClarity(CSourceColor* pRecord, std::shared_ptr<CPress> press = nullptr);
    bool IsAwaitingClarity() const { return m_pClarityRecord != nullptr; }
    // The press that brings the awaited clarity (null when none does).
    const std::shared_ptr<CPress>& ClarityPress() const { return m_pClarityPress; }
    // A clarity press ended. When it is the one the record awaits, its
    // clarity goes into the record and into the colour shown of it (the
    // standard colour, or the compared colour built of it), and the compared
    // colour's difference and verdict follow (true); a clarity that failed or
    // was given up leaves the record as it is (false). False for any other
    // press.
    bool TakeClarity(const CPress& press);
    // No clarity will come: the record keeps what it holds.
    void ForgetAwaitedClarity();

    int CountResultRows() const;
    bool IsHazeModel() const;
    // The device information as the instrument sent it; updates the type
    // code, the model-row switch and the brand flag.
    void SetDeviceInfo(const DeviceInfoRecord& info);
    // The calibration parameters as the instrument sent them.
    void SetCalibrationParameters(const CalibrationParameterBlock& params);

    // Changed: the document holds what the file last written of it does
    // not. A record filed, added or copied, a standard set, a clarity that
    // came and a caption edited count; a sample removed does not. Records
    // loaded from a file or the instrument's memory are added so: a
    // document just opened counts as changed. A save remembers the count
    // that its file holds, so that whatever comes after the bytes were
    // written (while the save's own messages are open, say) leaves the
    // document changed. New empties it unchanged.
    bool IsDirty() const { return m_nChanges != m_nChangesSaved; }
    // A change of the records made outside the document's operations.
    void SetDirty() { ++m_nChanges; }

    QString GetReportTitle() const { return m_strReportTitle; }
    QString GetSampleName() const { return m_strSampleName; }
    QString GetTester() const { return m_strTester; }
    QString GetCompany() const { return m_strCompany; }
    QString GetDepartment() const { return m_strDepartment; }
    void SetReportTitle(const QString& s) { m_strReportTitle = s; }
    void SetSampleName(const QString& s) { m_strSampleName = s; }
    void SetTester(const QString& s) { m_strTester = s; }
    void SetCompany(const QString& s) { m_strCompany = s; }
    void SetDepartment(const QString& s) { m_strDepartment = s; }
    QString GetModel() const { return m_strModel; }
    QString GetSerial() const { return m_strSerial; }
    void SetModel(const QString& s) { m_strModel = s; }
    void SetSerial(const QString& s) { m_strSerial = s; }

    // --- settings files --------------------------------------------------------
    // The writers answer whether the file holds the document's values; the
    // document keeps them either way. The readers read what is in force: what
    // this run could not write, over the files (SettingsFiles()).
    void LoadSetup();
    bool SaveSetup();
    void LoadPrintSettings();
    bool SavePrintSettings();
    // The settings files as this run has them; the readers and writers of
    // setup.ini and of the print-settings file go through them.
    CSettingsFiles& SettingsFiles() { return m_settingsFiles; }

    // --- reference colours -----------------------------------------------------
    // Loads up to 66 colours from the reference database.
    void LoadReferenceColors();
    // Number of entries loaded so far; the nearest-colour search looks at
    // these only.
    int RefColorCount() const { return m_nRefColorCount; }

    // --- members ----------------------------------------------------------------
    QString m_strOpenPath;
    QList<CSourceColor*> m_listSamples;          // owned
    CSourceColor* m_pStandard = nullptr;         // owned
    CColor* m_pStandardColor = nullptr;          // owned
    CColor* m_pCurrentColor = nullptr;           // owned unless it is the standard colour
    QString m_strModel;
    QString m_strReportTitle;
    QString m_strSampleName;
    QString m_strTester;
    QString m_strCompany;
    QString m_strDepartment;
    int32_t m_nStandardCount = 1;
    int32_t m_nSaveMode = 0;                     // 0 new file, 1 append, 2 replace
    QString m_strAppendPath;
    CNorm* m_pNorm = nullptr;                    // owned, never null
    float m_fRefLabSci[3] = {};
    float m_fRefLabSce[3] = {};
    float m_fCmcL = 0.0f;
    float m_fCmcC = 0.0f;
    int32_t m_nMeasureMethod = 0;
    int32_t m_nTestMode = 0;
    int32_t m_nHazeMode = 0;
    int32_t m_nHazeStandard = 0;
    int32_t m_nHazeCaliber = 0;
    int32_t m_nDataStyle[2] = {};
    int32_t m_nGyType[3] = {};
    int32_t m_nDegreeMode[3] = {};
    CalibrationParameterBlock m_calParams{};
    DeviceInfoRecord m_deviceInfo{};
    // Fields of m_deviceInfo under the names the rest of the program reads,
    // so that a copy of the whole record updates them too: the type code
    // (1286 until the instrument reports), the model-row switch and the
    // brand flag (1 until the instrument reports).
    uint16_t& m_nModelCode = m_deviceInfo.m_nTypeCode;
    uint8_t& m_bHideModelRow = m_deviceInfo.m_bHideModelRow;
    uint8_t& m_bNeutralBranding = m_deviceInfo.m_bNeutralBranding;
    RefColorEntry m_arrRefColors[kRefColorCount];
    QString m_strSerial;

private:
    // How many changes the document has seen, and how many of them the file
    // last written holds.
    uint64_t m_nChanges = 0;
    uint64_t m_nChangesSaved = 0;

    // The record whose clarity is on its way, the press that brings it, and
    // the compared colour built of the record (null while none is shown).
    CSourceColor* m_pClarityRecord = nullptr;
    std::shared_ptr<CPress> m_pClarityPress;
    const CColor* m_pClarityColor = nullptr;
    // A save before the records go (New, Open, the memory read): it waits for
    // a clarity on its way.
    bool m_bSavingBeforeTheRecordsGo = false;

    QString nextSampleName() const;
    CSourceColor* makeMeasurementRecord(const float* pSci, const float* pSce, int nTestMode,
                                        int nTime, const QString& name, const float* pRefSci,
                                        std::optional<TestStandard> measuredUnder) const;
    void releaseRecords();
    CSourceColor* makeHazeRecord(float fHaze, float fTrans, int nTime, const QString& name,
                                 std::optional<TestStandard> measuredUnder) const;
    CColor* colorOf(const CSourceColor& record, CColor* pStandard) const;
    void releaseCurrentColor();
    CSourceColor* installStandard(CSourceColor* pRecord);
    CSourceColor* addSample(CSourceColor* pRecord);
    // The awaited record is forgotten when it leaves the document.
    void forgetClarityOf(const CSourceColor* pRecord);
    enum class BuildResult { Ok, NoStandard, CannotRead, WrongVersion, Damaged, Changed };
    BuildResult buildArchive(int32_t nSaveMode, const QString& appendPath, bool bFreshBase,
                             QByteArray* bytes, LusArchive::AppendBase* usedBase) const;
    bool writeArchive(const QString& path, int32_t nSaveMode, const QString& appendPath,
                      bool bFreshBase);
    bool writeByExtension(const QString& path, int32_t nSaveMode, const QString& appendPath,
                          bool bFreshBase);
    void warn(const QString& text) const;
    // True when the extension of path has a writer; otherwise says so.
    bool writerExistsFor(const QString& path) const;

    IViewServices* m_pViewServices = nullptr;
    IFrameServices* m_pFrameServices = nullptr;
    std::map<QString, ExportWriter> m_writers;
    QString m_strTitle;
    QString m_strPathName;
    bool m_bPathIsSaveTarget = false;
    int m_nRefColorCount = 0;
    // The groups an append keeps: what the appended file held before this
    // document's group was added, so that later saves rewrite the file as
    // those groups plus the current group.
    QString m_strAppendBasePath;
    LusArchive::AppendBase m_appendBase;
    // What this document last wrote there (size and SHA-256): a later save
    // rebuilds the file only while it still holds exactly that.
    qint64 m_nAppendWrittenSize = -1;
    QByteArray m_appendWrittenHash;
    // What this run chose that the settings files could not take.
    CSettingsFiles m_settingsFiles;
    // False when the remembered file was changed since this document wrote
    // it (another program or copy added to it).
    bool appendFileUnchanged() const;
};
