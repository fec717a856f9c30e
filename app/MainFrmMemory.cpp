// The instrument memory read (BB 03, timer 8) and the record list dialog
// that shows it, and the Open command that shows a file in the same dialog.
//
// The read asks for one block at a time. Each reply is stored at the block
// number it carries; only the awaited block moves the read on, so a late
// reply and the watchdog's repeated request never count one block twice.

#include "MainFrm.h"

#include "AuditLog.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "CommandTable.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "Prompt.h"
#include "RecordListBase.h"
#include "SafeFile.h"
#include "WriteStrings.h"
#include "StringTable.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned IDS_LOG_OPEN_GET_DATA = 207;
constexpr unsigned IDS_LOG_CLOSE_GET_DATA = 208;
constexpr unsigned IDS_OPEN_FILTER = 32875;       // "色差文件(*.cpx)|*.cpx|(*.lus)|*.lus|"

} // namespace

void CMainFrame::wireMemoryHandlers()
{
    CCommandRegistry& c = Commands();
    c.SetHandler(ID_CMD_GET_INSTRUMENT_DATA, [this] { OnGetInstrumentData(); });
    c.SetHandler(ID_CMD_OPEN, [this] { OnOpen(); });
}

void CMainFrame::OnGetInstrumentData()
{
    // The document stays until records are loaded from the list: the
    // outcome of a press on its way is kept until then (the read runs beside
    // it), and filed into the document when the user backs out.
    const CLinkHold::Scope presses(m_hold, CLinkHold::Keeps::Presses);
    {
        const CLinkHold::Scope hold(m_hold);
        // The records read may replace unsaved ones: asked first, as New and
        // Open do.
        if (CKestrelDoc* doc = document(); doc && !doc->SaveModified())
            return;
    }
    LogInfo(LoadResString(IDS_LOG_OPEN_GET_DATA));
    // Every read starts afresh: counters, stalls and the image.
    m_pLink->ClearMemoryImage();
    // Records read from the instrument come from no file.
    if (CKestrelDoc* doc = document())
        doc->m_strOpenPath.clear();

    runRecordList(true, {});
    LogInfo(LoadResString(IDS_LOG_CLOSE_GET_DATA));
}

void CMainFrame::runRecordList(bool memoryRead, const std::function<bool(CRecordListBase&)>& load)
{
    std::unique_ptr<CRecordListBase> dlg = m_fnCreateRecordList ? m_fnCreateRecordList() : nullptr;
    if (!dlg)
        return;
    if (load && !load(*dlg))
        return;
    // A load replaces the document's records: what the link still delivers
    // for the records it replaces is given up, so that none is filed among
    // the new ones.
    dlg->m_fnReplacingRecords = [this] { m_hold.DocumentReplaced(); };
    if (memoryRead) {
        dlg->m_pImage = m_pLink->MemoryRead().Image().data();
        dlg->m_fnStopRead = [this] { StopMemoryRead(); };
    }
    dlg->OnInitDialog();
    m_pGetFileDlg = dlg.get();
    if (memoryRead)
        m_pLink->StartMemoryRead();
    Prompts().RunModal(*dlg);
    m_pGetFileDlg = nullptr;
    // However the dialog ended, a read still running ends here.
    if (memoryRead)
        StopMemoryRead();
}

void CMainFrame::StopMemoryRead()
{
    m_pLink->StopMemoryRead();
}

bool CMainFrame::IsMemoryReadRunning() const
{
    return m_pLink->IsMemoryReadRunning();
}

void CMainFrame::OnMemoryReadProgress(int position)
{
    if (CRecordListBase* dlg = m_pGetFileDlg)
        QMetaObject::invokeMethod(dlg, [dlg, position] { dlg->OnMemoryReadProgress(position); },
                                  Qt::QueuedConnection);
}

void CMainFrame::OnMemoryReadWaits(bool waits)
{
    if (CRecordListBase* dlg = m_pGetFileDlg)
        QMetaObject::invokeMethod(dlg, [dlg, waits] { dlg->OnMemoryReadWaits(waits); }, Qt::QueuedConnection);
}

void CMainFrame::OnMemoryReadDone()
{
    if (CRecordListBase* dlg = m_pGetFileDlg)
        QMetaObject::invokeMethod(dlg, [dlg] { dlg->OnMemoryReadDone(); }, Qt::QueuedConnection);
}

void CMainFrame::OnMemoryReadFailed(bool linkLost)
{
    const auto tell = [] {
        Prompts().MessageBox(LoadResString(IDS_TRANSFER_FAILED), LoadResString(IDS_CAPTION_PROMPT), MB_OK);
    };
    // A lost link is told once it is down, after what the loss itself says.
    if (linkLost)
        QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
    else
        tell();
}

// --- files ----------------------------------------------------------------------------

void CMainFrame::OnOpen()
{
    // The document stays until a file's records are loaded into it: backed
    // out of before that, what came meanwhile is filed into it.
    const CLinkHold::Scope hold(m_hold);
    if (CKestrelDoc* doc = document(); doc && !doc->SaveModified())
        return;
    const QString path = Prompts().GetOpenFileName(QString(), QString(), LoadResString(IDS_OPEN_FILTER));
    if (path.isEmpty())
        return;
    OpenRecordFile(path);
}

void CMainFrame::OpenRecordFile(const QString& path)
{
    const CLinkHold::Scope hold(m_hold);
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool archive = ext == QLatin1String("lus");
    if (!archive && ext != QLatin1String("cpx")) {
        // No reader takes it, and nothing opens: a file that cannot be read
        // (missing, a folder, a fifo, not the user's to read) is told so as
        // the readers tell it, any other as damaged.
        QFile file(path);
        RefuseRecordFile(OpenRegularFile(file) ? IDS_FILE_DAMAGED : IDS_FILE_CANNOT_READ, path);
        return;
    }
    CKestrelDoc* doc = document();
    runRecordList(false, [doc, &path, archive](CRecordListBase& dlg) {
        if (!(archive ? dlg.LoadArchiveFile(path) : dlg.LoadJsonFile(path)))
            return false;
        if (doc)
            doc->m_strOpenPath = path;
        return true;
    });
}
