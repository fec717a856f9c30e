/*
 * A dialog that lists records read from the instrument's memory image, an archive file or a JSON
 * file, and moves them elsewhere. The standards sit in a flat array, each with m_nSampleCount;
 * their samples follow one another in a second flat array, and firstSample gives the offset of
 * each standard's group. The left list is filled in chunks by a zero-interval timer that
 * OnInitDialog starts once records are present, so a reader must run before OnInitDialog. Choosing
 * a standard fills the table with a row for it and one for each of its samples, and m_rowRecords
 * keeps the record behind each row. The buttons load the records into the document, store selected
 * rows in the standard database, or save them as an archive or as one CSV per standard.
 */
#include "GetFileDlg.h"

#include "Archive.h"
#include "AuditLog.h"
#include "ChangeDataName.h"
#include "CpxReader.h"
#include "Color.h"
#include "FrameStrings.h"
#include "CsvFile.h"
#include "InstrumentMemory.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "LusArchive.h"
#include "FileText.h"
#include "FrameContext.h"
#include "Norm.h"
#include "Prompt.h"
#include "ResultColumns.h"
#include "ResultFormat.h"
#include "SafeFile.h"
#include "SaveFileDlg.h"
#include "SourceColor.h"
#include "StdRecordStore.h"
#include "StringTable.h"
#include "ViewServices.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <new>

namespace {

// Ids of string-table entries read with LoadResString; several of them take %1 and %2 arguments
// that the code below fills in.
constexpr unsigned IDS_TEST_MODE_WRONG = 168;     // "选择测试模式不正确!"
constexpr unsigned IDS_VERSION_MISMATCH = 325;
constexpr unsigned IDS_OPEN_OR_NEW_DB = 151;
constexpr unsigned IDS_SELECT_DATA_FIRST = 41131;
constexpr unsigned IDS_NAME_CLASH = 333;
constexpr unsigned IDS_ADDED = 32834;
constexpr unsigned IDS_TO_LIBRARY = 32835;
constexpr unsigned IDS_DLG_CAPTION = 21300;
constexpr unsigned IDS_BTN_SAVE_FILE = 21301;
constexpr unsigned IDS_BTN_LOAD = 21302;
constexpr unsigned IDS_BTN_TO_DB = 21303;
constexpr unsigned IDS_BTN_LOAD_ALL = 21304;
constexpr unsigned IDS_CSV_SKIPPED = 21306;
constexpr unsigned IDS_NAME_SEPARATOR = 21311;
constexpr unsigned IDS_NOT_ADDED = 21312;
constexpr unsigned IDS_CSV_RENAMED = 21313;
// "正在等待仪器空闲，随后读取仪器存储的数据…": the memory read waits for
// what is on the instrument's line.
constexpr unsigned IDS_MEMORY_READ_WAITS = 21317;

// The narrowest record-list column.
constexpr int kMinColumnWidth = 80;

// The caption used by every message box of this dialog.
QString caption()
{
    return LoadResString(IDS_CAPTION_PROMPT);
}

// A name that is one file-name component.
bool isFileNameComponent(const QString& name)
{
    // Besides being non-empty, the name must not be "." or "..", and must not contain a slash or a
    // NUL. This keeps a CSV path built from it a single file directly in the chosen folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

// --- dialog -----------------------------------------------------------------------------

ThGetFileDlg::ThGetFileDlg(QWidget* parent) : CRecordListBase(parent)
{
    setObjectName(QStringLiteral("ThGetFileDlg"));
    setWindowTitle(LoadResString(IDS_DLG_CAPTION));
    // Without a frame context the pointers keep the values they were given at construction, and
    // the methods below check m_pDoc, m_pView and m_pFrame before each use.
    if (CFrameContext* frame = AfxGetFrameContext()) {
        m_pFrame = frame;
        // The document and view shown, also before the start-up timer has
        // set the frame's m_pDoc and m_pView.
        m_pDoc = frame->document();
        m_pView = frame->view();
    }
    m_listStandards = new QListWidget(this);
    m_listStandards->setObjectName(QStringLiteral("1031"));
    m_listStandards->setFixedWidth(110);
    m_listRecords = new QTableWidget(this);
    m_listRecords->setObjectName(QStringLiteral("1030"));
    m_listRecords->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listRecords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listRecords->verticalHeader()->hide();
    m_listRecords->setShowGrid(true);
    // One line per record: a long name widens its column, never wraps.
    m_listRecords->setWordWrap(false);
    m_listRecords->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font's height plus 6 pixels, so every record takes one line of the
    // same height.
    m_listRecords->verticalHeader()->setDefaultSectionSize(m_listRecords->fontMetrics().height() + 6);
    m_listRecords->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1038"));
    m_progress->setTextVisible(false);
    auto button = [this](unsigned text, const char* id) {
        auto* b = new QPushButton(LoadResString(text), this);
        b->setObjectName(QLatin1String(id));
        // Enter never presses one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    m_btnSaveFile = button(IDS_BTN_SAVE_FILE, "1234");
    m_btnLoad = button(IDS_BTN_LOAD, "1036");
    m_btnToDatabase = button(IDS_BTN_TO_DB, "1035");
    m_btnLoadAll = button(IDS_BTN_LOAD_ALL, "1037");

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_listStandards);
    lists->addWidget(m_listRecords, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_btnSaveFile, m_btnLoad, m_btnToDatabase, m_btnLoadAll})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    resize(824, 448);

    connect(m_btnLoadAll, &QPushButton::clicked, this, &ThGetFileDlg::OnLoadAll);
    connect(m_btnLoad, &QPushButton::clicked, this, &ThGetFileDlg::OnLoadSelected);
    connect(m_btnToDatabase, &QPushButton::clicked, this, &ThGetFileDlg::OnSaveToStdDatabase);
    connect(m_btnSaveFile, &QPushButton::clicked, this, &ThGetFileDlg::OnSaveFile);
    connect(m_listStandards, &QListWidget::currentRowChanged, this, &ThGetFileDlg::OnSelChangeStandards);

    // The fill timer has a zero interval, so FillStandardList runs once per pass of the event
    // loop. A long list is added a chunk at a time while the dialog keeps answering input.
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, [this] { OnTimer(IDT_START_READER); });
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &ThGetFileDlg::FillStandardList);
}

ThGetFileDlg::~ThGetFileDlg() = default;

// The caller sees only the base class.
std::unique_ptr<CRecordListBase> CreateRecordListDialog()
{
    return std::unique_ptr<CRecordListBase>(new ThGetFileDlg);
}

// Clearing m_firstSample as well makes firstSample rebuild its offsets for the next set of
// records. The list widget, the table and m_pNorm are left alone.
void ThGetFileDlg::clearRecords()
{
    m_arrStandards.clear();
    m_arrSamples.clear();
    m_firstSample.clear();
}

// The table takes the view's result-list captions from column 1 on, so without a view it has no
// columns at all. If records were already read, the list starts filling 20 ms later through the
// start timer.
void ThGetFileDlg::OnInitDialog()
{
    QStringList captions;
    if (const QAbstractItemModel* list = m_pView ? m_pView->ResultListModel() : nullptr)
        for (int c = 1; c < list->columnCount(); ++c)
            captions << list->headerData(c, Qt::Horizontal).toString();
    m_listRecords->setColumnCount(int(captions.size()));
    m_listRecords->setHorizontalHeaderLabels(captions);
    fitColumns();
    m_progress->setRange(0, kProgressEnd);
    m_progress->setValue(0);
    if (!m_arrStandards.empty())
        m_startTimer.start(20);
}

// A start always fills from the first standard.
void ThGetFileDlg::OnTimer(int id)
{
    if (id == IDT_START_READER) {
        m_startTimer.stop();
        m_nFillNext = 0;
        m_fillTimer.start();
    }
}

// The offsets are prefix sums of the sample counts, built lazily and rebuilt when their size no
// longer matches the standards. For counts 3, 0 and 2 they are 0, 3 and 3, and a negative count
// adds nothing. For a k out of range the result is 0.
int ThGetFileDlg::firstSample(int k) const
{
    if (m_firstSample.size() != m_arrStandards.size()) {
        m_firstSample.resize(m_arrStandards.size());
        int f = 0;
        for (size_t i = 0; i < m_arrStandards.size(); ++i) {
            m_firstSample[i] = f;
            f += std::max(0, m_arrStandards[i]->m_nSampleCount);
        }
    }
    return k >= 0 && k < int(m_firstSample.size()) ? m_firstSample[size_t(k)] : 0;
}

// The list shows at most the first 7 characters of the name. The index k is kept as the item's
// UserRole data, so listedStandard maps a list row back to its record whatever the text.
void ThGetFileDlg::appendListItem(int k)
{
    auto* item = new QListWidgetItem(m_arrStandards[size_t(k)]->m_strName.left(7));
    item->setData(Qt::UserRole, k);
    m_listStandards->insertItem(k, item);
}

// Each call adds at most kFillChunk items from m_nFillNext on. After the last one the timer stops
// and the bar is set to kProgressEnd.
void ThGetFileDlg::FillStandardList()
{
    const int n = int(m_arrStandards.size());
    const int end = std::min(n, m_nFillNext + kFillChunk);
    for (int i = m_nFillNext; i < end; ++i) {
        appendListItem(i);
        m_progress->setValue(int(int64_t(i) * memimage::kSlotSize / 52 / 10));
    }
    m_nFillNext = end;
    if (m_nFillNext >= n) {
        m_fillTimer.stop();
        m_progress->setValue(kProgressEnd);
    }
}

// Gives -1 when there is no such row, which includes the -1 of currentRow with nothing selected,
// and when an item carries no index.
int ThGetFileDlg::listedStandard(int s) const
{
    if (s < 0 || s >= m_listStandards->count())
        return -1;
    const QVariant v = m_listStandards->item(s)->data(Qt::UserRole);
    return v.isValid() ? v.toInt() : -1;
}

void ThGetFileDlg::OnMemoryReadProgress(int position)
{
    m_progress->setValue(position);
}

void ThGetFileDlg::OnMemoryReadWaits(bool waits)
{
    // Said on the bar, which stays empty until the read starts.
    m_progress->setFormat(waits ? LoadResString(IDS_MEMORY_READ_WAITS) : QString());
    m_progress->setTextVisible(waits);
}

// With no image nothing changes. Otherwise the records are decoded with the document's model code,
// or 0 without a document, and the two calibration spectra, and the whole list is filled at once
// with repainting paused, not through the timer.
void ThGetFileDlg::OnMemoryReadDone()
{
    if (!m_pImage)
        return;
    clearRecords();
    m_listStandards->clear();
    const int model = m_pDoc ? m_pDoc->m_nModelCode : 0;
    const float* ref1 = GetRecordContext().References().m_arrCalSpectrum1;
    const float* ref2 = GetRecordContext().References().m_arrCalSpectrum2;
    memimage::DecodeImage(m_pImage, model, ref1, ref2, m_arrStandards, m_arrSamples);
    m_listStandards->setUpdatesEnabled(false);
    for (int k = 0; k < int(m_arrStandards.size()); ++k)
        appendListItem(k);
    m_listStandards->setUpdatesEnabled(true);
}

// The color uses the document's first illuminant and observer, or 0 for both without a document.
// Samples pass their standard's color and a standard passes null.
std::unique_ptr<CColor> ThGetFileDlg::colorOf(const CSourceColor& record, CColor* standard) const
{
    const int observer = m_pDoc ? m_pDoc->m_nDegreeMode[0] : 0;
    const int illuminant = m_pDoc ? m_pDoc->m_nGyType[0] : 0;
    return std::make_unique<CColor>(record, observer, illuminant, standard);
}

// m_rowRecords grows with every row, so a table row index is also an index into it. Columns 0 to 2
// hold the name, the illuminant label and the test standard; set skips any column the table lacks.
void ThGetFileDlg::addResultRow(CColor& color, CSourceColor* record, const QString& testStandard)
{
    const int row = m_listRecords->rowCount();
    m_listRecords->insertRow(row);
    m_rowRecords.push_back(record);
    auto set = [&](int column, const QString& text) {
        if (column >= m_listRecords->columnCount())
            return;
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        m_listRecords->setItem(row, column, item);
    };
    set(0, color.m_strName);
    set(1, color.GetIlluminantLabel());
    set(2, testStandard);
    if (m_listRecords->columnCount() <= 3)
        return;
    // Both arrays are filled, but only the SCI values reach the cells.
    std::array<QString, kResultColumnParamCount> sci, sce;
    if (m_pFrame) {
        m_pFrame->FormatResultValues(color, sci.data(), sce.data(), true);
    } else {
        ResultFormatOptions options(true, nullptr);
        ::FormatResultValues(color, sci.data(), sce.data(), options);
    }
    // Without a frame the parameter names keep their defaults, and ResultParamIndex matches the
    // captions against those.
    ResultParamNames names;
    if (m_pFrame)
        for (int j = 0; j < kResultColumnParamCount; ++j)
            names[size_t(j)] = m_pFrame->m_strParamNames[size_t(j)];
    for (int c = 3; c < m_listRecords->columnCount(); ++c) {
        const QString caption = m_listRecords->horizontalHeaderItem(c)->text();
        set(c, ResultColumnCell(caption, ResultParamIndex(caption, names), sci.data(), color.m_fSci));
    }
}

// Picking the same row again does nothing. Otherwise the table is rebuilt with the standard's row
// followed by one row per sample in its group; samples are computed against the standard's color,
// and the loop stops at the end of m_arrSamples if the count runs past it.
void ThGetFileDlg::OnSelChangeStandards()
{
    const int s = m_listStandards->currentRow();
    if (s == m_nLastSelection)
        return;
    m_nLastSelection = s;
    const int k = listedStandard(s);
    if (k < 0)
        return;
    m_listRecords->setRowCount(0);
    m_rowRecords.clear();
    CSourceColor* standard = m_arrStandards[size_t(k)].get();
    std::unique_ptr<CColor> standardColor = colorOf(*standard, nullptr);
    addResultRow(*standardColor, standard, standard->m_strTestStandard);
    const int f = firstSample(k);
    for (int j = 0; j < standard->m_nSampleCount && f + j < int(m_arrSamples.size()); ++j) {
        CSourceColor* sample = m_arrSamples[size_t(f + j)].get();
        std::unique_ptr<CColor> color = colorOf(*sample, standardColor.get());
        addResultRow(*color, sample, standard->m_strTestStandard);
    }
    fitColumns();
}

void ThGetFileDlg::fitColumns()
{
    // 80 pixels at least; wider where the caption or a cell needs it, so that
    // each is shown whole. The view measures its caption, the rows on screen
    // and a bounded number of the others, so that a standard with thousands
    // of samples is listed without measuring every cell.
    for (int c = 0; c < m_listRecords->columnCount(); ++c) {
        m_listRecords->resizeColumnToContents(c);
        if (m_listRecords->columnWidth(c) < kMinColumnWidth)
            m_listRecords->setColumnWidth(c, kMinColumnWidth);
    }
}

void ThGetFileDlg::OnCancel()
{
    reject();
}

// m_bEnded makes the shutdown run once, however often done is called. It stops both timers and
// calls m_fnStopRead, so a memory read in progress ends with the dialog.
void ThGetFileDlg::done(int result)
{
    if (!m_bEnded) {
        m_bEnded = true;
        m_startTimer.stop();
        m_fillTimer.stop();
        if (m_fnStopRead)
            m_fnStopRead();
    }
    CRecordListBase::done(result);
}

// Enter accepts and Escape goes through OnCancel; since no button is a default, Enter never
// presses one.
void ThGetFileDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    CRecordListBase::keyPressEvent(event);
}

// --- readers ---------------------------------------------------------------------------

void RefuseRecordFile(unsigned textId, const QString& path)
{
    // %1 of the message is the path with native separators.
    AfxMessageBox(LoadResString(textId).arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONEXCLAMATION);
}

// Clearing first means a refused file leaves no records from this or an earlier read.
void ThGetFileDlg::refuseFile(unsigned textId, const QString& path)
{
    clearRecords();
    RefuseRecordFile(textId, path);
}

// A file is refused only when it is larger than bound, and the message gives bound in MiB;
// 67108864 >> 20 is 64. A missing file has size 0 and passes here, so its read fails later.
bool ThGetFileDlg::refuseTooBigFile(const QString& path, qint64 bound)
{
    if (QFileInfo(path).size() <= bound)
        return false;
    clearRecords();
    AfxMessageBox(LoadResString(IDS_FILE_TOO_BIG)
                      .arg(QDir::toNativeSeparators(path), QString::number(bound >> 20)),
                  MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// The records are replaced only when the parse succeeds. Every failure clears them and gives a
// message; a version mismatch uses the version message and not the path.
bool ThGetFileDlg::LoadArchiveFile(const QString& path)
{
    if (refuseTooBigFile(path, LusArchive::kMaxFileBytes))
        return false;
    LusArchive::Contents contents;
    try {
        FileText text;
        if (!text.Read(path)) {
            refuseFile(IDS_FILE_CANNOT_READ, path);
            return false;
        }
        // Bytes after the last group are not read. The memory of the bytes
        // read goes back as the records are made.
        if (!LusArchive::Parse(text.View(), &contents, true,
                               [&text](qsizetype consumed) { text.Release(consumed); })) {
            // Another version: said, and nothing is opened.
            clearRecords();
            Prompts().MessageBox(LoadResString(IDS_VERSION_MISMATCH), caption(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    } catch (const CArchiveException&) {
        refuseFile(IDS_FILE_DAMAGED, path);
        return false;
    } catch (const std::bad_alloc&) {
        // Records that do not fit in memory: what was read is gone again.
        refuseFile(IDS_FILE_DAMAGED, path);
        return false;
    }
    // Clearing before the move drops the old offsets, so firstSample rebuilds them for the new
    // groups.
    clearRecords();
    // The archive's norm is kept so that WriteArchive can write it back.
    m_pNorm = std::move(contents.norm);
    m_arrStandards = std::move(contents.standards);
    m_arrSamples = std::move(contents.samples);
    return true;
}

bool ThGetFileDlg::LoadJsonFile(const QString& path)
{
    // A file that cannot be read, is no JSON, holds no standard or a number
    // out of its range is refused with a message that says which: listed
    // empty it would look like an empty file.
    if (refuseTooBigFile(path, CpxReader::kMaxFileBytes))
        return false;
    CpxReader::Contents contents;
    const CFrameContext* frame = AfxGetFrameContext();
    // The reader gets the local time, whether the frame's link is up and the document's first
    // illuminant, or 0 without a document.
    const CpxReader::Options options{GetLocalTimestamp(), frame && frame->IsLinkUp(),
                                     m_pDoc ? m_pDoc->m_nGyType[0] : 0};
    // Starting from Damaged makes a bad_alloc end with the damaged-file message.
    CpxReader::ReadStatus status = CpxReader::ReadStatus::Damaged;
    try {
        status = CpxReader::Read(path, options, &contents);
    } catch (const std::bad_alloc&) {
        // Records that do not fit in memory: what was read is gone again.
    }
    if (status == CpxReader::ReadStatus::TooBig) {
        // More records than a file of its size holds: refused before they
        // fill the memory.
        refuseFile(IDS_FILE_TOO_MANY_RECORDS, path);
        return false;
    }
    if (status == CpxReader::ReadStatus::CannotRead) {
        refuseFile(IDS_FILE_CANNOT_READ, path);
        return false;
    }
    if (status != CpxReader::ReadStatus::Ok) {
        refuseFile(IDS_FILE_DAMAGED, path);
        return false;
    }
    // m_pNorm is not replaced here, so it keeps whatever an earlier archive left.
    clearRecords();
    m_arrStandards = std::move(contents.standards);
    m_arrSamples = std::move(contents.samples);
    return true;
}

// --- transfers ---------------------------------------------------------------------------

void ThGetFileDlg::finishLoad(bool tookWholeFile)
{
    if (m_pView) {
        m_pView->RebuildResultList();
        m_pView->RefreshDisplays();
    }
    if (!m_pDoc)
        return;
    // The open path is trimmed first. The document counts as saved to it only when the load took
    // the whole file and the records did not come from a memory image.
    m_pDoc->m_strOpenPath = m_pDoc->m_strOpenPath.trimmed();
    if (!m_pDoc->m_strOpenPath.isEmpty())
        m_pDoc->SetPathName(m_pDoc->m_strOpenPath, tookWholeFile && !m_pImage);
    else
        // The document no longer holds what its file holds: Save asks.
        m_pDoc->SetPathName(m_pDoc->GetPathName(), false);
    if (m_pFrame)
        m_pFrame->UpdateMainTitle();
}

// The chosen standard's test standard must match the document's haze standard: 1 wants "ISO", 0
// wants "ASTM", and any other value matches nothing. In every case of mismatch the document stays
// as it was.
void ThGetFileDlg::OnLoadSelected()
{
    if (!m_pDoc)
        return;
    const int s = m_listStandards->currentRow();
    const int k = listedStandard(s);
    if (k < 0)
        return;
    // The standard as it was read: a copy may recompute its haze under the
    // document's test standard and take that label.
    const CSourceColor& chosen = *m_arrStandards[size_t(k)];
    const QString wanted = m_pDoc->m_nHazeStandard == 1 ? QStringLiteral("ISO")
                           : m_pDoc->m_nHazeStandard == 0 ? QStringLiteral("ASTM")
                                                          : QString();
    if (wanted.isEmpty() || chosen.m_strTestStandard != wanted) {
        Prompts().MessageBox(LoadResString(IDS_TEST_MODE_WRONG), caption(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // m_fnReplacingRecords is called before the document's records change.
    if (m_fnReplacingRecords)
        m_fnReplacingRecords();
    auto copy = std::make_unique<CSourceColor>(chosen);
    std::unique_ptr<CColor> color = colorOf(*copy, nullptr);
    if (m_pFrame)
        m_pFrame->m_strStandardName = color->m_strName;
    // Samples go before the standard is replaced, and the sample count is then read from the copy
    // that the document now holds.
    m_pDoc->DeleteAllSamples();
    m_pDoc->ReplaceStandard(copy.release(), color.release());
    const int f = firstSample(k);
    const int count = m_pDoc->m_pStandard->m_nSampleCount;
    for (int j = 0; j < count && f + j < int(m_arrSamples.size()); ++j)
        m_pDoc->AddSampleCopy(*m_arrSamples[size_t(f + j)]);
    finishLoad(m_arrStandards.size() == 1);
}

// The first standard becomes the document's standard, and every later standard is added as a
// sample followed by its own samples. With A holding 2 samples and B holding 1, the document gets
// A with a1, a2, B and b1, so added is 4.
void ThGetFileDlg::OnLoadAll()
{
    if (!m_pDoc || listedStandard(0) < 0)
        return;
    if (m_fnReplacingRecords)
        m_fnReplacingRecords();
    auto copy = std::make_unique<CSourceColor>(*m_arrStandards[0]);
    std::unique_ptr<CColor> color = colorOf(*copy, nullptr);
    if (m_pFrame)
        m_pFrame->m_strStandardName = color->m_strName;
    m_pDoc->DeleteAllSamples();
    m_pDoc->ReplaceStandard(copy.release(), color.release());
    int added = 0;
    for (size_t k = 0; k < m_arrStandards.size(); ++k) {
        if (k > 0) {
            m_pDoc->AddSampleCopy(*m_arrStandards[k]);
            ++added;
        }
        const int f = firstSample(int(k));
        for (int j = 0; j < m_arrStandards[k]->m_nSampleCount && f + j < int(m_arrSamples.size()); ++j) {
            m_pDoc->AddSampleCopy(*m_arrSamples[size_t(f + j)]);
            ++added;
        }
    }
    m_pDoc->SetSampleCount(added);
    finishLoad(m_arrStandards.size() == 1);
}

// On failure the stored path and file keep their earlier values; the caller only checks whether
// the path is empty.
bool ThGetFileDlg::ReadStdDbParameters()
{
    CStdRecordStore store;
    if (!store.LoadInitParameters())
        return false;
    m_strDatabasePath = store.m_strDatabasePath;
    m_strDatabaseFile = store.m_strDatabaseFile;
    return true;
}

// Selected rows are stored one by one in the database. Name clashes are asked about, and all
// stored and failed names are reported in one message at the end.
void ThGetFileDlg::OnSaveToStdDatabase()
{
    ReadStdDbParameters();
    if (m_strDatabasePath.isEmpty()) {
        Prompts().MessageBox(LoadResString(IDS_OPEN_OR_NEW_DB), caption(), MB_OK);
        return;
    }
    QList<int> rows;
    for (const QModelIndex& index : m_listRecords->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty()) {
        Prompts().MessageBox(LoadResString(IDS_SELECT_DATA_FIRST), caption(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Sorting makes rows go from top to bottom, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    // Failures are counted and said once at the end, with their reasons.
    CStdRecordStore store;
    // In quiet mode the store reports errors only through LastError, which the failed lambda
    // collects without duplicates.
    store.SetQuiet(true);
    store.LoadInitParameters();
    store.OpenDatabase();
    QStringList storedNames, failedNames, reasons;
    auto failed = [&](const QString& name) {
        failedNames << name;
        if (!reasons.contains(store.LastError()))
            reasons << store.LastError();
    };
    bool stopped = false;
    // If the database does not open, every selected row counts as failed with the store's error,
    // and nothing more is tried.
    if (!store.Connection() || !store.Connection()->IsOpen()) {
        // The database did not open: nothing of the selection is stored.
        for (int row : rows)
            failed(m_rowRecords[size_t(row)]->m_strName);
        rows.clear();
    }
    for (int row : rows) {
        CSourceColor* record = m_rowRecords[size_t(row)];
        std::unique_ptr<CColor> color = colorOf(*record, nullptr);
        color->m_strTestStandard = record->m_strTestStandard;
        const QString name = color->m_strName;
        int found = 0;
        // A lookup that failed is no "not found": nothing is stored.
        if (!store.FindByName(found, name)) {
            failed(name);
        } else {
            bool stored = false;
            bool asked = true;
            // On a clash, Yes replaces the stored record and No adds the record under a new name.
            // Cancel, or cancelling the rename, stops the run.
            if (found) {
                const int answer = Prompts().MessageBox(LoadResString(IDS_NAME_CLASH), caption(), MB_YESNOCANCEL);
                if (answer == IDYES) {
                    stored = store.ReplaceByName(name, color.get());
                } else if (answer == IDNO) {
                    QString newName = name;
                    if (CChangeDataName::Ask(newName, this)) {
                        color->m_strName = newName;
                        stored = store.AddRecord(color.get());
                    } else {
                        asked = false;
                    }
                } else {
                    asked = false;
                }
            } else {
                stored = store.AddRecord(color.get());
            }
            if (!asked) {
                stopped = true;
                break;
            }
            if (stored)
                storedNames << color->m_strName;
            else
                failed(color->m_strName);
        }
        // A handled row is deselected. After a stop, the row where it stopped and every row below
        // stay selected.
        for (int c = 0; c < m_listRecords->columnCount(); ++c)
            if (QTableWidgetItem* item = m_listRecords->item(row, c))
                item->setSelected(false);
    }
    // A run stopped at the clash question says nothing of the rows before
    // it, unless some of them failed.
    if (stopped && failedNames.isEmpty())
        return;
    // Stored names go between the added and library strings. The failure text gets the count, the
    // names and the reasons, one per line.
    QStringList parts;
    if (!storedNames.isEmpty())
        parts << LoadResString(IDS_ADDED) + storedNames.join(LoadResString(IDS_NAME_SEPARATOR))
                     + LoadResString(IDS_TO_LIBRARY);
    if (!failedNames.isEmpty())
        parts << LoadResString(IDS_NOT_ADDED)
                     .arg(failedNames.size())
                     .arg(failedNames.join(LoadResString(IDS_NAME_SEPARATOR)), reasons.join(u'\n'));
    Prompts().MessageBox(parts.join(QStringLiteral("\n\n")), caption(),
                         failedNames.isEmpty() ? MB_OK : MB_OK | MB_ICONEXCLAMATION);
}

// The archive holds the version, the standard count and the norm, then each standard followed by
// its group. Every selected standard is written, not only the chosen one.
bool ThGetFileDlg::WriteArchive(const QString& path, QString* error)
{
    // Records from JSON or from memory bring no norm, so a default one is written.
    if (!m_pNorm)
        m_pNorm = std::make_unique<CNorm>();
    QByteArray bytes;
    CArchive ar(&bytes);
    ar << g_nFileVersion << int32_t(m_arrStandards.size());
    m_pNorm->Serialize(ar);
    // Each standard's count is the size of its group.
    const auto groupSize = [this](size_t k) {
        const int f = firstSample(int(k));
        // A group is cut to the samples that exist: with f = 5, a count of 4 and 7 samples, it
        // holds 2.
        return std::clamp(m_arrStandards[k]->m_nSampleCount, 0, int(m_arrSamples.size()) - f);
    };
    // A file that the open command would refuse is not written, and not made
    // in memory either: its size is counted first.
    qint64 size = bytes.size();
    for (size_t k = 0; k < m_arrStandards.size(); ++k) {
        size += LusArchive::RecordBytes(*m_arrStandards[k]);
        const int f = firstSample(int(k));
        for (int j = 0, n = groupSize(k); j < n; ++j)
            size += LusArchive::RecordBytes(*m_arrSamples[size_t(f + j)]);
    }
    if (size > LusArchive::kMaxFileBytes) {
        if (error)
            *error = LoadResString(IDS_SAVE_TOO_BIG).arg(LusArchive::kMaxFileBytes >> 20);
        return false;
    }
    bytes.reserve(size);
    // The records as they are (a copy would recompute the haze values of a
    // measured record).
    for (size_t k = 0; k < m_arrStandards.size(); ++k) {
        CSourceColor& standard = *m_arrStandards[k];
        const int f = firstSample(int(k));
        const int count = groupSize(k);
        const int32_t stored = standard.m_nSampleCount;
        // The count in the file must match the samples written after the standard, so it is set to
        // the clamped size and put back afterwards.
        standard.m_nSampleCount = count;
        standard.Serialize(ar);
        standard.m_nSampleCount = stored;
        for (int j = 0; j < count; ++j)
            m_arrSamples[size_t(f + j)]->Serialize(ar);
    }
    return WriteFileReplacing(path, bytes, error);
}

// One CSV for standard k: the header, the standard, then each sample computed against it. The file
// name is the standard color's name, and a name that is not a single file-name component writes
// nothing.
bool ThGetFileDlg::WriteRecordCsv(int k, const QString& folder, QStringList* written)
{
    CSourceColor* standard = m_arrStandards[size_t(k)].get();
    std::unique_ptr<CColor> standardColor = colorOf(*standard, nullptr);
    if (!isFileNameComponent(standardColor->m_strName))
        return false;
    QString dir = folder;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    // A file written earlier in the same save is never replaced: the next
    // of the name is "<name> (2).csv", "<name> (3).csv", ...
    QString path = QStringLiteral("%1%2.csv").arg(dir, standardColor->m_strName);
    // If "Blue.csv" was already written in this save, the next one is "Blue (2).csv", then "Blue
    // (3).csv".
    for (int n = 2; written && written->contains(path); ++n)
        path = dir + standardColor->m_strName + QStringLiteral(" (%1).csv").arg(n);
    CCsvFile csv(path);
    if (!csv.Open(QString()))
        return false;
    csv.WriteHeader();
    // The standard goes with row 2 and each sample adds 2 first, so with two samples the rows are
    // 2, 4 and 6, unless WriteRecord moves row through its pointer.
    int row = 2;
    csv.WriteRecord(standardColor.get(), &row);
    const int f = firstSample(k);
    for (int j = 0; j < standard->m_nSampleCount && f + j < int(m_arrSamples.size()); ++j) {
        std::unique_ptr<CColor> color = colorOf(*m_arrSamples[size_t(f + j)], standardColor.get());
        row += 2;
        csv.WriteRecord(color.get(), &row);
    }
    if (!csv.Close())
        return false;
    // A path is noted only after Close succeeds, so a failed file's name can be used again.
    if (written)
        *written << path;
    return true;
}

// Type 0 saves an archive of all standards, and type 1 saves one CSV for each standard in the
// selection; any other type does nothing.
void ThGetFileDlg::OnSaveFile()
{
    CSaveFileDlg dlg;
    std::vector<int> selection;
    dlg.m_pStandards = &m_arrStandards;
    dlg.m_pSelection = &selection;
    dlg.OnInitDialog();
    if (Prompts().RunModal(dlg) != IDOK)
        return;
    if (dlg.m_nSaveType == 0) {
        QString error;
        if (!WriteArchive(dlg.m_strPath, &error)) {
            QString text = LoadResString(IDS_SAVE_FAILED).arg(QDir::toNativeSeparators(dlg.m_strPath));
            if (!error.isEmpty())
                text += u'\n' + error;
            Prompts().MessageBox(text, caption(), MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    if (dlg.m_nSaveType != 1)
        return;
    QStringList skipped, written, renamed;
    for (int k : selection) {
        // Indices outside the standards are skipped without a message.
        if (k < 0 || k >= int(m_arrStandards.size()))
            continue;
        const QString name = m_arrStandards[size_t(k)]->m_strName;
        if (!WriteRecordCsv(k, dlg.m_strPath, &written)) {
            skipped << name;
            continue;
        }
        const QString file = QFileInfo(written.last()).fileName();
        // A written file whose name differs from the standard's name plus ".csv" was numbered or
        // named from the color, and is reported.
        if (file != name + QStringLiteral(".csv"))
            renamed << file;
    }
    if (!skipped.isEmpty())
        Prompts().MessageBox(LoadResString(IDS_CSV_SKIPPED).arg(skipped.join(u'\n')), caption(),
                             MB_OK | MB_ICONEXCLAMATION);
    // Standards of one name went into files of their own: the later ones'
    // names are said.
    if (!renamed.isEmpty())
        Prompts().MessageBox(LoadResString(IDS_CSV_RENAMED).arg(renamed.join(u'\n')), caption(), MB_OK);
    // The folder is shown in the desktop's file manager.
    QDesktopServices::openUrl(QUrl::fromLocalFile(dlg.m_strPath));
}
