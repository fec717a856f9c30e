#pragma once
// What the standard database needs of the instrument link to send stored
// records to the instrument as new standards.
//
// The link installs its implementation with SetStdDbLinkServices. Without
// one the link counts as up while the main window's link is up (never
// without a main window), the queue is kept here, nothing is sent and the
// dialog's bar is ended at once.
//
// The queue owns its records. While a queue is sent, the link moves the
// standard-database dialog's bar (CStdDatabaseOperateDlg::SetDownloadProgress
// through CStdDbFrame::m_pStdDbDlg) after each stored standard and ends it
// (EndDownloadProgress) at the end of the queue or on a full memory.

#include <memory>

class CColor;

class IStdDbLinkServices
{
public:
    virtual ~IStdDbLinkServices() = default;

    // The instrument's port is open.
    virtual bool IsLinkUp() const = 0;
    // Deletes every queued record, sets the index of the next one to 0,
    // clears the single-standard flag and forgets the record being sent: a
    // name-clash reply that arrives afterwards finds no record and is
    // answered as No.
    virtual void ClearDownloadStandards() = 0;
    // Appends a record to the queue, which owns it from then on.
    virtual void AppendDownloadStandard(std::unique_ptr<CColor> record) = 0;
    // Set: one standard goes through the standard-entry dialog, and the
    // replies are reported as for that dialog; clear: a queue is sent.
    virtual void SetSingleStdDownload(bool single) = 0;
    // Shows the spectral standard-entry dialog with the record's name and SCI
    // values and sends the standard when the user confirms. The record is
    // the caller's and is not kept.
    virtual void SendRenamedStandard(const CColor* record) = 0;
    // Sends the queued record at the index and advances it; with the queue
    // exhausted ends the dialog's bar.
    virtual void SendNextNewStandard() = 0;
};

// The installed services (the built-in ones when none is installed).
IStdDbLinkServices& StdDbLinkServices();
// Installs services (not owned); nullptr restores the built-in ones.
void SetStdDbLinkServices(IStdDbLinkServices* services);
