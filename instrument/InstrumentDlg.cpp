/*
 * Builds and runs the instrument information dialog. Its widgets are a bold heading, the model and
 * serial rows, a hidden 0 % row, the haze-calibration row with a 32×32 status icon, a centred hint
 * and a Skip button. The opener fills the model, serial and both result flags; OnInitDialog then
 * copies them into the widgets and picks texts by flow and by ASTM/ISO. OnHazeCalibration sends
 * the calibration, retitles the window and starts the base wait. OnCalibrationFinished reloads
 * both flags from the link, updates caption and icons, and closes with IDOK once the instrument is
 * calibrated.
 */
#include "InstrumentDlg.h"

#include "InstrumentStrings.h"
#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "StringTable.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace instrumentdlg;

CInstrumentDlg::CInstrumentDlg(CInstrumentFrame& frame, QWidget* parent) : CInstrumentDialog(frame, parent)
{
    m_bEnterIsOk = true;
    setObjectName(QStringLiteral("CInstrumentDlg"));
    setWindowTitle(LoadResString(IDS_DLG_INSTRUMENT_INFO));
    // Gives a widget the object name kind followed by id; for example, ("static", 1261) becomes
    // "static1261".
    const auto named = [](QWidget* w, const char* kind, int id) {
        w->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id));
    };
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(LoadResString(IDS_DLG_INSTRUMENT_INFO), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* grid = new QGridLayout;
    m_pModelLabel = new QLabel(LoadResString(IDS_DLG_MODEL), this);
    named(m_pModelLabel, "static", 1261);
    // "XXX" stays only until OnInitDialog writes the model and serial from the members.
    m_pModel = new QLabel(QStringLiteral("XXX"), this);
    named(m_pModel, "static", 1083);
    grid->addWidget(m_pModelLabel, 0, 0);
    grid->addWidget(m_pModel, 0, 1, 1, 2);
    grid->addWidget(new QLabel(LoadResString(IDS_DLG_SERIAL), this), 1, 0);
    m_pSerial = new QLabel(QStringLiteral("XXX"), this);
    named(m_pSerial, "static", 1113);
    grid->addWidget(m_pSerial, 1, 1, 1, 2);

    // The 0 % row is part of the window but never shown.
    auto* blackLabel = new QLabel(LoadResString(IDS_DLG_ZERO_CAL_LABEL), this);
    named(blackLabel, "static", 1163);
    auto* blackButton = new QPushButton(LoadResString(IDS_DLG_ZERO_CAL_BUTTON), this);
    named(blackButton, "button", 1079);
    // Although hidden, this icon is still updated from the black flag in OnInitDialog and
    // OnCalibrationFinished.
    m_pBlackStatus = new QLabel(this);
    named(m_pBlackStatus, "icon", 1075);
    for (QWidget* w : {static_cast<QWidget*>(blackLabel), static_cast<QWidget*>(blackButton),
                       static_cast<QWidget*>(m_pBlackStatus)})
        w->hide();

    m_pCalLabel = new QLabel(LoadResString(IDS_DLG_HAZE_CAL_LABEL), this);
    named(m_pCalLabel, "static", 1164);
    m_pCalButton = new QPushButton(LoadResString(IDS_DLG_HAZE_CAL_BUTTON), this);
    named(m_pCalButton, "button", 1080);
    // Getting focus does not make the calibration button the default, so Enter does not start a
    // calibration.
    m_pCalButton->setAutoDefault(false);
    m_pStatus = new QLabel(this);
    named(m_pStatus, "icon", 1078);
    m_pStatus->setFixedSize(32, 32);
    grid->addWidget(m_pCalLabel, 2, 0);
    grid->addWidget(m_pCalButton, 2, 1);
    grid->addWidget(m_pStatus, 2, 2);
    // Column 1, holding the values and the button, takes the spare width; the label and icon
    // columns keep their natural size.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    m_pHint = new QLabel(LoadResString(IDS_DLG_CALIBRATE_FIRST), this);
    named(m_pHint, "static", 1082);
    m_pHint->setAlignment(Qt::AlignCenter);
    // One line: the dialog is as wide as the hint. (A wrapped hint was laid
    // out one line high and its second line pushed the first under the
    // status icon.)
    m_pHint->setWordWrap(false);
    layout->addWidget(m_pHint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pSkip = new QPushButton(LoadResString(IDS_DLG_SKIP), this);
    named(m_pSkip, "button", IDC_SKIP);
    m_pSkip->setAutoDefault(false);
    buttons->addWidget(m_pSkip);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // The window grows with the texts set when it opens.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(m_pCalButton, &QPushButton::clicked, this, &CInstrumentDlg::OnHazeCalibration);
    connect(m_pSkip, &QPushButton::clicked, this, &CInstrumentDlg::OnSkip);
}

void CInstrumentDlg::setStatusIcon(bool done)
{
    // The state is kept alongside the icon so that StatusIconDone can report it.
    m_bIconDone = done;
    SetStatusIcon(m_pStatus, done);
}

void CInstrumentDlg::OnInitDialog()
{
    m_pModel->setText(m_strModel);
    m_pSerial->setText(m_strSerial);
    // The white flag drives the visible icon; the black flag drives the hidden one.
    setStatusIcon(m_nWhiteResult != 0);
    SetStatusIcon(m_pBlackStatus, m_nBlackResult != 0);
    // The hint is hidden only when both flags are set; its text is still written below.
    if (m_nBlackResult != 0 && m_nWhiteResult != 0)
        m_pHint->hide();
    const CKestrelDoc* doc = m_frame.document();
    // One-step flow: the hint is emptied, and the label and button both read "校准".
    if (IsOneStepFlow(m_frame)) {
        m_pHint->setText(QString());
        m_pCalButton->setText(LoadResString(IDS_BUTTON_CALIBRATE));
        m_pCalLabel->setText(LoadResString(IDS_BUTTON_CALIBRATE));
    } else {
        // Two-step flow: the ISO hint when m_nHazeStandard is 1, the ASTM hint otherwise.
        m_pHint->setText(LoadResString(doc && doc->m_nHazeStandard == 1 ? IDS_INFO_HINT_ISO : IDS_INFO_HINT_ASTM));
        m_pCalButton->setText(LoadResString(IDS_BUTTON_WHITE_CAL));
        m_pCalLabel->setText(LoadResString(IDS_BUTTON_WHITE_CAL));
    }
    // A nonzero m_bHideModelRow hides the model label and text; the serial row always stays.
    const bool hideModel = doc && doc->m_bHideModelRow != 0;
    m_pModelLabel->setVisible(!hideModel);
    m_pModel->setVisible(!hideModel);
}

void CInstrumentDlg::OnHazeCalibration()
{
    // This dialog waits 50 ticks of 500 ms for its calibration.
    const auto wait = CInstrumentLink::CalWait::Information;
    QString running = LoadResString(IDS_INFO_CAL_RUNNING);
    if (IsHazeModel(m_frame)) {
        // Haze models show the running caption with every "100%" removed.
        running = WithoutHundredPercent(running);
        m_frame.SendHazeCalibrationBD(wait);
    } else {
        m_frame.SendHazeCalibrationBC(0, wait);
    }
    setWindowTitle(running);
    m_bHazeCalRunning = true;
    // The wait is tied to the haze kind, so only a haze report can end it in
    // OnCalibrationFinished.
    startWait(CInstrumentLink::Calibration::Haze);
}

void CInstrumentDlg::OnCalibrationFinished(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result)
{
    // Reports of another kind, or reports that the base wait does not accept, are ignored.
    if (kind != CInstrumentLink::Calibration::Haze || !waitEnds())
        return;
    m_nBlackResult = m_frame.Link().BlackCalDone();
    m_nWhiteResult = m_frame.Link().WhiteCalDone();
    // Done with the white flag set gives "done"; Failed, or Done with white clear, gives "failed";
    // TimedOut overrides both with the time-out caption.
    unsigned caption = result == CInstrumentLink::CalResult::Done && m_nWhiteResult != 0 ? IDS_INFO_CAL_DONE
                                                                                         : IDS_INFO_CAL_FAILED;
    if (result == CInstrumentLink::CalResult::TimedOut)
        caption = IDS_INFO_CAL_TIMEOUT;
    setWindowTitle(LoadResString(caption));
    setStatusIcon(m_nWhiteResult != 0);
    SetStatusIcon(m_pBlackStatus, m_nBlackResult != 0);
    // The spectral instruments' haze calibration sets both flags.
    const bool calibrated = result == CInstrumentLink::CalResult::Done
                            && (IsOneStepFlow(m_frame) ? m_nWhiteResult != 0
                                                       : (m_nWhiteResult != 0 && m_nBlackResult != 0));
    // Otherwise the dialog stays open so the calibration can be retried or skipped.
    if (calibrated)
        done(IDOK);
}

void CInstrumentDlg::OnSkip()
{
    // The dialog's result is 1077, which the caller can tell apart from IDOK and cancel.
    done(IDC_SKIP);
}
