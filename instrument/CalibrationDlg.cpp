/*
 * Implements what the instrument dialogs share and the 0 % and haze calibration dialogs built on
 * it. CInstrumentDialog hooks each dialog to the link's calibrationFinished signal, runs
 * OnInitDialog on its first showing, and on closing gives up a calibration it still waits for.
 * CCalibrationDlgBase lays out prompt, status icon and Calibrate/Exit buttons; Calibrate calls the
 * subclass's OnOK, which sends the command and starts a wait, and OnCalibrationFinished ends that
 * wait on a matching report, shows the outcome and closes on success. The two subclasses supply
 * the calibration kind, the link's done flag, the texts and the haze-only variants.
 */
#include "CalibrationDlg.h"

#include "AuditLog.h"
#include "InstrumentStrings.h"
#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "StringTable.h"
#include "ToolbarIcons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace instrumentdlg {

// A frame with no document counts as not a haze model.
bool IsHazeModel(const CInstrumentFrame& frame)
{
    const CKestrelDoc* doc = frame.document();
    return doc && doc->IsHazeModel();
}

bool IsOneStepFlow(const CInstrumentFrame& frame)
{
    // The haze-only family calibrates in one step, always.
    return IsHazeModel(frame);
}

namespace {

// Icon 186 (calibrated): a green disc with a tick; icon 185 (not
// calibrated): a red disc with a cross.
QPixmap statusPixmap(bool done)
{
    // Drawn at 32 × 32 to match the status label's fixed size.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(done ? QColor(0x2e, 0xa0, 0x43) : QColor(0xd0, 0x33, 0x2f));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QPen pen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (done) {
        p.drawPolyline(QPolygonF({QPointF(9, 16.5), QPointF(14, 21.5), QPointF(23, 11)}));
    } else {
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
    }
    return pm;
}

} // namespace

void SetStatusIcon(QLabel* label, bool done)
{
    if (!label)
        return;
    label->setPixmap(statusPixmap(done));
    // The state is also stored on the label as the property "done", beside the picture.
    label->setProperty("done", done);
}

} // namespace instrumentdlg

using namespace instrumentdlg;

// --- what the instrument dialogs share -------------------------------------------------

CInstrumentDialog::CInstrumentDialog(CInstrumentFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame)
{
    // Connected in the base constructor so every instrument dialog hears every calibration end;
    // with this as context the connection ends when the dialog is destroyed.
    connect(&frame.Link(), &CInstrumentLink::calibrationFinished, this,
            [this](CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result) {
                OnCalibrationFinished(kind, result);
            });
}

void CInstrumentDialog::showEvent(QShowEvent* event)
{
    // Run from the first show rather than the constructor, so the subclass's override is reached
    // and the opener's presets are in place; later showings do not run it again.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CInstrumentDialog::keyPressEvent(QKeyEvent* event)
{
    // Return and keypad Enter go straight to accept() only when m_bEnterIsOk is set; otherwise
    // QDialog handles them.
    if (m_bEnterIsOk && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CInstrumentDialog::startWait(CInstrumentLink::Calibration kind)
{
    m_bWaiting = true;
    m_waitKind = kind;
}

bool CInstrumentDialog::waitEnds()
{
    // True only for the first call after startWait; a second call answers false.
    const bool waiting = m_bWaiting;
    m_bWaiting = false;
    return waiting;
}

void CInstrumentDialog::done(int r)
{
    // A dialog closed during a wait leaves its calibration outstanding no
    // more: its reply, should it still come, is dropped. A press on its way
    // is no business of it.
    if (waitEnds())
        m_frame.GiveUpCalibration(m_waitKind);
    QDialog::done(r);
}

// --- the two calibration dialogs ------------------------------------------------------

CCalibrationDlgBase::CCalibrationDlgBase(CInstrumentFrame& frame, unsigned captionId, int decorativeImage,
                                         int statusId, QWidget* parent)
    : CInstrumentDialog(frame, parent)
{
    setWindowTitle(LoadResString(captionId));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* decoration = new QLabel(this);
    decoration->setPixmap(PaintToolbarImage(decorativeImage, 32));
    row->addWidget(decoration);
    m_pPrompt = new QLabel(this);
    m_pPrompt->setObjectName(QStringLiteral("static%1").arg(IDC_PROMPT));
    m_pPrompt->setWordWrap(true);
    m_pPrompt->setMinimumWidth(260);
    row->addWidget(m_pPrompt, 1);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("icon%1").arg(statusId));
    m_pStatus->setFixedSize(32, 32);
    row->addWidget(m_pStatus);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pCalibrate = new QPushButton(LoadResString(IDS_DLG_CALIBRATE), this);
    m_pCalibrate->setDefault(true);
    m_pExit = new QPushButton(LoadResString(IDS_DLG_EXIT), this);
    buttons->addWidget(m_pCalibrate);
    buttons->addWidget(m_pExit);
    layout->addLayout(buttons);
    connect(m_pCalibrate, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::reject);
}

void CCalibrationDlgBase::initDialog()
{
    // m_nResult is read here, not in the constructor, so a value the opener presets is shown.
    setStatusIcon(m_nResult != 0);
}

void CCalibrationDlgBase::setStatusIcon(bool done)
{
    m_bIconDone = done;
    SetStatusIcon(m_pStatus, done);
}

void CCalibrationDlgBase::startWait(const QString& runningText)
{
    setWindowTitle(runningText);
    CInstrumentDialog::startWait(calibration());
}

bool CCalibrationDlgBase::isMine(CInstrumentLink::Calibration kind) const
{
    using Cal = CInstrumentLink::Calibration;
    const Cal mine = calibration();
    // The 0 % dialog also takes BBZero, the haze dialog also BBHaze: a haze dialog answers true
    // for Haze and BBHaze, false for BBZero.
    return kind == mine || kind == (mine == Cal::Zero ? Cal::BBZero : Cal::BBHaze);
}

void CCalibrationDlgBase::OnCalibrationFinished(CInstrumentLink::Calibration kind,
                                                CInstrumentLink::CalResult result)
{
    // Reports of other kinds, or arriving with no wait on, are dropped, so a reply after done()
    // gave up changes nothing.
    if (!isMine(kind) || !IsWaiting())
        return;
    // The wait is ended before done(IDOK) so that done() does not give up a calibration that has
    // already finished.
    waitEnds();
    m_nResult = calibrationFlag();
    const bool timedOut = result == CInstrumentLink::CalResult::TimedOut;
    // Success needs both the Done result and a non-zero flag: Done with flag 0 shows the failed
    // text and the red icon.
    const bool succeeded = result == CInstrumentLink::CalResult::Done && m_nResult != 0;
    const QString text = outcomeText(timedOut, succeeded);
    setWindowTitle(text);
    LogInfo(text);
    // This calibration's outcome, not the flag an earlier one left set.
    setStatusIcon(succeeded);
    // Only a calibration that finished whole closes the dialog; after a
    // failure or a time-out the user may calibrate again.
    if (succeeded) {
        // onSucceeded runs before done(IDOK), so a chained dialog opens while this one is still
        // open.
        onSucceeded();
        done(IDOK);
    }
}

// --- 0 % calibration --------------------------------------------------------------

CBlackCalibrationDlg::CBlackCalibrationDlg(CInstrumentFrame& frame, QWidget* parent)
    : CCalibrationDlgBase(frame, IDS_DLG_ZERO_CAL_CAPTION, 188, 1075, parent)
{
    setObjectName(QStringLiteral("CBlackCalibrationDlg"));
}

void CBlackCalibrationDlg::OnInitDialog()
{
    initDialog();
    setWindowTitle(LoadResString(IDS_BUTTON_BLACK_CAL));
    Prompt()->setText(LoadResString(IDS_ZERO_CAL_PROMPT));
}

void CBlackCalibrationDlg::OnOK()
{
    // A busy link sends nothing: the wait then runs on the link all the
    // same and ends timed out, unless a calibration of this kind ends first.
    IsHazeModel(m_frame) ? m_frame.SendZeroCalibrationBD() : m_frame.SendZeroCalibrationBC();
    startWait(LoadResString(IDS_ZERO_CAL_RUNNING));
}

int CBlackCalibrationDlg::calibrationFlag() const
{
    return m_frame.Link().BlackCalDone();
}

QString CBlackCalibrationDlg::outcomeText(bool timedOut, bool done) const
{
    return LoadResString(timedOut ? IDS_ZERO_CAL_TIMEOUT : done ? IDS_ZERO_CAL_DONE : IDS_ZERO_CAL_FAILED);
}

void CBlackCalibrationDlg::onSucceeded()
{
    // Chained by the test-standard dialog: the haze calibration follows,
    // while this dialog is still open.
    if (!m_frame.m_bChainWhiteCal)
        return;
    // The haze dialog runs modally and the chain flag is cleared whatever its outcome; this dialog
    // then closes with IDOK.
    CWhiteCalibrationDlg white(m_frame);
    Prompts().RunModal(white);
    m_frame.m_bChainWhiteCal = 0;
}

// --- haze calibration ---------------------------------------------------------------

CWhiteCalibrationDlg::CWhiteCalibrationDlg(CInstrumentFrame& frame, QWidget* parent)
    : CCalibrationDlgBase(frame, IDS_DLG_HAZE_CAL_CAPTION, 189, 1078, parent)
{
    setObjectName(QStringLiteral("CWhiteCalibrationDlg"));
}

void CWhiteCalibrationDlg::OnInitDialog()
{
    initDialog();
    // In the one-step flow the caption differs and the prompt passes through
    // WithoutHundredPercent.
    if (IsOneStepFlow(m_frame)) {
        setWindowTitle(LoadResString(IDS_BUTTON_CALIBRATE));
        Prompt()->setText(WithoutHundredPercent(LoadResString(IDS_HAZE_CAL_PROMPT)));
    } else {
        setWindowTitle(LoadResString(IDS_BUTTON_WHITE_CAL));
        Prompt()->setText(LoadResString(IDS_HAZE_CAL_PROMPT));
    }
}

void CWhiteCalibrationDlg::OnOK()
{
    QString running = LoadResString(IDS_HAZE_CAL_RUNNING);
    // Haze models use the BD builder and one-step texts; the others use the BC builder.
    if (IsHazeModel(m_frame)) {
        m_frame.SendHazeCalibrationBD();
        running = WithoutHundredPercent(running);
    } else {
        // Step 0; the link sends step 1 itself.
        m_frame.SendHazeCalibrationBC(0);
    }
    startWait(running);
}

int CWhiteCalibrationDlg::calibrationFlag() const
{
    return m_frame.Link().WhiteCalDone();
}

QString CWhiteCalibrationDlg::outcomeText(bool timedOut, bool done) const
{
    const QString text =
        LoadResString(timedOut ? IDS_HAZE_CAL_TIMEOUT : done ? IDS_HAZE_CAL_DONE : IDS_HAZE_CAL_FAILED);
    // The outcome texts follow the same one-step rule as the prompt and the running caption.
    return IsOneStepFlow(m_frame) ? WithoutHundredPercent(text) : text;
}
