#pragma once
// What the main frame needs of the record list dialog (dialog 262): the
// dialog itself lives with the transfers it offers (transfer/), which
// build on the standard database and the export writers; the frame creates
// it through its m_fnCreateRecordList.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

// "The file is damaged and cannot be opened:\n%1" (the path): a file in
// which the open command finds no records.
constexpr unsigned IDS_FILE_DAMAGED = 21305;
// "The file is too large to open (more than %2 MB):\n%1" (the path, the
// bound in MB): a file above its format's bound (LusArchive::kMaxFileBytes,
// CpxReader::kMaxFileBytes), refused unread.
constexpr unsigned IDS_FILE_TOO_BIG = 21314;
// "The file holds too many records to open:\n%1" (the path): a .cpx file
// within the size bound that would make more records than a file of its
// size holds (CpxReader::ReadStatus::TooBig), refused before they are made.
constexpr unsigned IDS_FILE_TOO_MANY_RECORDS = 21315;
// "The file cannot be read:\n%1" (the path): a file that is missing, is no
// ordinary file (a folder, a fifo) or that the user may not read.
constexpr unsigned IDS_FILE_CANNOT_READ = 21316;

// The open command's refusal of the file at path: the message textId (one
// of the above) naming it.
void RefuseRecordFile(unsigned textId, const QString& path);

class CRecordListBase : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    // The memory image of a memory read (null for a file); read only.
    const uint8_t* m_pImage = nullptr;
    // Ends a running memory read; called however the dialog ends.
    std::function<void()> m_fnStopRead;
    // Called as a load is about to replace the document's standard and
    // samples (after its checks passed).
    std::function<void()> m_fnReplacingRecords;

    // Columns, progress range and, for records read from a file, the listing.
    virtual void OnInitDialog() = 0;
    // Progress of a memory read, in tens of blocks.
    virtual void OnMemoryReadProgress(int position) = 0;
    // The memory read waits for what is on the instrument's line before it
    // starts (true), or waits no more (false).
    virtual void OnMemoryReadWaits(bool waits) = 0;
    // The whole image is there: decode and list it.
    virtual void OnMemoryReadDone() = 0;
    // The readers of the open command; false when the file is refused (it
    // cannot be read, is damaged or of another version; a message said
    // which): nothing is kept and the dialog is not run.
    virtual bool LoadArchiveFile(const QString& path) = 0;
    virtual bool LoadJsonFile(const QString& path) = 0;
};
