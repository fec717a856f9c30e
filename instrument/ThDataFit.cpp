/*
 * Edits and transfers the instrument's fitting tables. OnFit gathers the typed rows into compact
 * arrays, and sendTable packs them into a block. sendPacket writes the block as four framed
 * 50-byte slices, the first at once and each next one from a single-shot timer one gap later.
 * finishSend ends the run, copies the block into the document's calibration table on success and
 * reports. While m_nPacket is 0 or more, the buttons are disabled and accept, reject and close are
 * refused. ClearTable and OnReadTable act at once on the table of the ticked kind.
 */
#include "ThDataFit.h"

#include "DialogButtons.h"
#include "FrameStrings.h"
#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "NumberFormat.h"
#include "Prompt.h"
#include "StringTable.h"
#include "WriteStrings.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDeadlineTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Indexed by the table kind, one command each for sending and for clearing.
constexpr uint8_t kSendCommand[3] = {0x21, 0x23, 0x25};
constexpr uint8_t kClearCommand[3] = {0x22, 0x24, 0x26};
constexpr int kPacketBytes = 50;

// Control ids of the measured and target edits of a row (0-based).
int measuredId(int row) { return 1246 + (row / 5) * 10 + row % 5; }
// Each block of five rows takes ten ids, measured first: row 0 is 1246/1251, row 4 is 1250/1255,
// row 5 is 1256/1261, row 19 is 1280/1285.
int targetId(int row) { return 1251 + (row / 5) * 10 + row % 5; }

CommandFrame sealed(CommandFrame f)
{
    // Byte 58 is set before the sum so the sum is taken over the finished contents.
    f[58] = 0xFF;
    f[59] = wire::FrameSum(f.data());
    return f;
}

} // namespace

ThDataFit::ThDataFit(CInstrumentFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame)
{
    setWindowTitle(QString(192, u' '));
    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(new QLabel(LoadResString(IDS_FIT_DATA_TYPE), this));
    auto* group = new QButtonGroup(this);
    const unsigned kindTexts[3] = {IDS_HAZE, IDS_TRANSMITTANCE, IDS_CLARITY};
    const int kindIds[3] = {1039, 1040, 1056};
    for (int k = 0; k < 3; ++k) {
        m_radio[k] = new QRadioButton(LoadResString(kindTexts[k]), this);
        m_radio[k]->setObjectName(QString::number(kindIds[k]));
        group->addButton(m_radio[k]);
        kinds->addWidget(m_radio[k]);
    }
    kinds->addStretch();
    layout->addLayout(kinds);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(LoadResString(IDS_FIT_MEASURED), this), 0, 1);
    grid->addWidget(new QLabel(LoadResString(IDS_FIT_TARGET), this), 0, 2);
    for (int row = 0; row < kRows; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("%1.").arg(row + 1), this), row + 1, 0);
        auto* measured = new QLineEdit(this);
        measured->setObjectName(QString::number(measuredId(row)));
        auto* target = new QLineEdit(this);
        target->setObjectName(QString::number(targetId(row)));
        grid->addWidget(measured, row + 1, 1);
        grid->addWidget(target, row + 1, 2);
        m_listMeasuredEdits.append(measured);
        m_listTargetEdits.append(target);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    const unsigned buttonTexts[4] = {IDS_FIT_CLEAR_EDITS, IDS_FIT_READ, IDS_FIT_SEND, IDS_FIT_CLEAR};
    const int buttonIds[4] = {1286, 1287, 1244, 1245};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QPushButton(LoadResString(buttonTexts[i]), this);
        m_buttons[i]->setObjectName(QString::number(buttonIds[i]));
        m_buttons[i]->setAutoDefault(false);
        buttons->addWidget(m_buttons[i]);
    }
    layout->addLayout(buttons);
    connect(m_buttons[0], &QPushButton::clicked, this, &ThDataFit::OnClearEdits);
    connect(m_buttons[1], &QPushButton::clicked, this, &ThDataFit::OnReadTable);
    connect(m_buttons[2], &QPushButton::clicked, this, &ThDataFit::OnFit);
    connect(m_buttons[3], &QPushButton::clicked, this, &ThDataFit::ClearTable);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);   // never before the gap is over
    connect(m_timer, &QTimer::timeout, this, &ThDataFit::sendPacket);

    // Haze is the default kind; chosenKind also falls back to haze when neither other radio is
    // ticked.
    m_radio[0]->setChecked(true);
}

FitTableKind ThDataFit::chosenKind() const
{
    if (m_radio[1]->isChecked())
        return FitTableTrans;
    if (m_radio[2]->isChecked())
        return FitTableClarity;
    return FitTableHaze;
}

void ThDataFit::OnFit()
{
    if (IsSending())
        return;
    // Rows with both cells empty are skipped; the empty cell of a half-filled
    // row is 0. A typed text that is no number is shown, and no table goes
    // out, rather than being sent as 0 or as infinity.
    int n = 0;
    float measured[kRows] = {}, target[kRows] = {};
    for (int row = 0; row < kRows; ++row) {
        QLineEdit* const cells[2] = {m_listMeasuredEdits[row], m_listTargetEdits[row]};
        float values[2] = {0.0f, 0.0f};
        bool typed = false;
        for (int col = 0; col < 2; ++col) {
            const QString text = cells[col]->text();
            if (text.trimmed().isEmpty())
                continue;
            typed = true;
            if (!ParseTypedFloat(text, &values[col])) {
                const QString heading = LoadResString(col == 0 ? IDS_FIT_MEASURED : IDS_FIT_TARGET);
                RefuseEntry(cells[col], LoadResString(IDS_FIT_NOT_A_NUMBER).arg(row + 1).arg(heading, text));
                return;
            }
        }
        if (!typed)
            continue;
        // Filled rows are packed from index n: with rows 1 and 3 filled and row 2 empty, they go
        // to entries 0 and 1 and n ends at 2.
        measured[n] = values[0];
        target[n] = values[1];
        ++n;
    }
    // The members are overwritten, with zeros past n, even when n turns out to be 0 and nothing is
    // sent.
    std::copy(std::begin(measured), std::end(measured), m_fMeasured);
    std::copy(std::begin(target), std::end(target), m_fTarget);
    if (n == 0) {
        Prompts().MessageBox(LoadResString(IDS_ENTER_DATA_FIRST), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The kind is read from the radios now and kept by sendTable, so ticking another radio during
    // the send doesn't change the commands.
    sendTable(chosenKind(), n, m_fMeasured, m_fTarget);
}

// Wrappers fixing the kind; like sendTable they return false only when a send is already under
// way.
bool ThDataFit::SendHazeTable(int n, const float* measured, const float* target)
{
    return sendTable(FitTableHaze, n, measured, target);
}

bool ThDataFit::SendTransmittanceTable(int n, const float* measured, const float* target)
{
    return sendTable(FitTableTrans, n, measured, target);
}

bool ThDataFit::SendClarityTable(int n, const float* measured, const float* target)
{
    return sendTable(FitTableClarity, n, measured, target);
}

CommandFrame ThDataFit::FitFrame(uint8_t command, const FitTableBlock& block, int packet)
{
    CommandFrame f{};
    f[0] = wire::kFamilyBB;
    f[1] = command;
    // Byte 2 stays 0; byte 3 carries the packet index.
    f[3] = uint8_t(packet);
    // Packet k carries block bytes 50·k to 50·k+49, so packet 3 takes bytes 150 to 199; the block
    // must span at least 200 bytes.
    std::memcpy(f.data() + 4, reinterpret_cast<const uint8_t*>(&block) + kPacketBytes * packet, kPacketBytes);
    return sealed(f);
}

bool ThDataFit::sendTable(FitTableKind kind, int n, const float* measured, const float* target)
{
    if (IsSending())
        return false;
    // State is reset before the first packet: index 0, no times, buttons off; from here on
    // IsSending is true.
    m_block = MakeFitTableBlock(n, measured, target);
    m_sendKind = kind;
    m_nPacket = 0;
    m_packetTimes.clear();
    setButtonsEnabled(false);
    sendPacket();
    return true;
}

void ThDataFit::sendPacket()
{
    // A timeout arriving after the run has ended does nothing.
    if (m_nPacket < 0)
        return;
    // Reached on the timeout after packet 3, so the success report comes one gap after the last
    // write.
    if (m_nPacket >= 4) {
        finishSend(true);
        return;
    }
    // A write result below 1 ends the run as failed; packets already written are not undone.
    if (m_frame.WriteFitFrame(FitFrame(kSendCommand[m_sendKind], m_block, m_nPacket)) < 1) {
        finishSend(false);
        return;
    }
    m_packetTimes.push_back(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
    ++m_nPacket;
    // The gap is read from the frame's timings at each packet, so each gap uses the value current
    // at that moment.
    m_timer->start(m_frame.m_writeTimings.fitPacketGapMs);
}

void ThDataFit::finishSend(bool ok)
{
    // Cleared first, so IsSending is false and the buttons work again before any message box
    // opens.
    m_nPacket = -1;
    setButtonsEnabled(true);
    CKestrelDoc* doc = m_frame.document();
    // Without a document, success is still reported, but no local copy is kept.
    if (ok && doc) {
        FitTableRef t = GetFitTable(doc->m_calParams, m_sendKind);
        *t.m_pSet = 1;
        *t.m_pLargest = m_block.m_fLargest;
        *t.m_pCount = m_block.m_nCount;
        std::copy_n(m_block.m_fMeasured, kFitTablePoints, t.m_pMeasured);
        std::copy_n(m_block.m_fTarget, kFitTablePoints, t.m_pTarget);
        doc->SyncRecordContext();
    }
    if (ok)
        Prompts().MessageBox(LoadResString(IDS_FIT_DONE), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONINFORMATION);
    else
        Prompts().MessageBox(LoadResString(IDS_TRANSFER_FAILED), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONERROR);
}

void ThDataFit::ClearTable()
{
    if (IsSending())
        return;
    const FitTableKind kind = chosenKind();
    CommandFrame f{};
    f[0] = wire::kFamilyBB;
    // A clear is one sealed frame with only family and command set, written at once without the
    // timer.
    f[1] = kClearCommand[kind];
    if (m_frame.WriteFitFrame(sealed(f)) < 1) {
        Prompts().MessageBox(LoadResString(IDS_TRANSFER_FAILED), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONERROR);
        return;
    }
    // Only the set flag is dropped, and only after a successful write; the document's points and
    // count stay.
    if (CKestrelDoc* doc = m_frame.document()) {
        *GetFitTable(doc->m_calParams, kind).m_pSet = 0;
        doc->SyncRecordContext();
    }
    Prompts().MessageBox(LoadResString(IDS_CLEAR_DONE), LoadResString(IDS_CAPTION_PROMPT),
                         MB_OK | MB_ICONINFORMATION);
}

void ThDataFit::OnClearEdits()
{
    if (Prompts().MessageBox(LoadResString(IDS_ASK_CLEAR_EDITS), LoadResString(IDS_CAPTION_PROMPT), MB_OKCANCEL)
        == IDOK)
        ClearEdits();
}

void ThDataFit::ClearEdits()
{
    for (QLineEdit* e : m_listMeasuredEdits)
        e->clear();
    for (QLineEdit* e : m_listTargetEdits)
        e->clear();
}

void ThDataFit::OnReadTable()
{
    // Cleared first, so the edits end empty when there is no document or the chosen table isn't
    // set.
    ClearEdits();
    CKestrelDoc* doc = m_frame.document();
    if (!doc)
        return;
    FitTableRef t = GetFitTable(doc->m_calParams, chosenKind());
    if (*t.m_pSet != 1)
        return;
    // Capped at 20 rows, so a larger stored count can't index past the edits; values show with
    // five decimals.
    const int count = std::min(*t.m_pCount, int(kRows));
    for (int i = 0; i < count; ++i) {
        m_listMeasuredEdits[i]->setText(QString::number(t.m_pMeasured[i], 'f', 5));
        m_listTargetEdits[i]->setText(QString::number(t.m_pTarget[i], 'f', 5));
    }
}

void ThDataFit::setButtonsEnabled(bool enabled)
{
    for (QPushButton* b : m_buttons)
        b->setEnabled(enabled);
}

void ThDataFit::reject()
{
    // Esc and Cancel are ignored while sending, as are OK and the window's close below.
    if (!IsSending())
        QDialog::reject();
}

void ThDataFit::accept()
{
    if (!IsSending())
        QDialog::accept();
}

void ThDataFit::closeEvent(QCloseEvent* event)
{
    if (IsSending())
        event->ignore();
    else
        QDialog::closeEvent(event);
}
