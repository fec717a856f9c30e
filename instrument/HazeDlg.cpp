/*
 * Runs the haze-test wizard. The constructor builds a prompt line, an empty spacer label and one
 * centred action button (plus a hidden second button), and connects the action button to
 * OnStepAction. OnInitDialog chooses the starting step from the link's two calibration flags.
 * UpdateStep turns m_nStep into the button text and instruction, or accepts once the last step is
 * passed. OnStepAction sends the current step's command through the frame. Code here only sets
 * m_nStep to 3 or back to 0; every other advance comes from outside.
 */
#include "HazeDlg.h"

#include "InstrumentStrings.h"
#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace instrumentdlg;

CHazeDlg::CHazeDlg(CInstrumentFrame& frame, QWidget* parent) : CInstrumentDialog(frame, parent)
{
    setObjectName(QStringLiteral("CHazeDlg"));
    setWindowTitle(LoadResString(IDS_DLG_HAZE_TEST));
    auto* layout = new QVBoxLayout(this);
    m_stPrompt = new QLabel(QStringLiteral("Static"), this);
    m_stPrompt->setObjectName(QStringLiteral("static%1").arg(IDC_PROMPT));
    m_stPrompt->setWordWrap(true);
    m_stPrompt->setMinimumWidth(380);
    m_stPrompt->setMinimumHeight(48);
    m_stPrompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_stPrompt);
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("static1228"));
    layout->addWidget(empty);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_btnAction = new QPushButton(QStringLiteral("Button1"), this);
    m_btnAction->setObjectName(QStringLiteral("button%1").arg(IDC_ACTION));
    // The box's one button: Enter presses it, wherever the focus is.
    m_btnAction->setAutoDefault(false);
    m_btnAction->setDefault(true);
    m_btnRepeat = new QPushButton(this);
    m_btnRepeat->setObjectName(QStringLiteral("button%1").arg(IDC_REPEAT));
    m_btnRepeat->hide();
    row->addWidget(m_btnAction);
    row->addWidget(m_btnRepeat);
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_btnAction, &QPushButton::clicked, this, &CHazeDlg::OnStepAction);
}

void CHazeDlg::reject()
{
    // Left during a step: what the step asked is given up, its reply
    // finding no wizard.
    m_frame.GiveUpReading();
    // Both calibration kinds are given up, because the step that was left may have been either
    // calibration; only then does the base reject close the box.
    m_frame.GiveUpCalibration(CInstrumentLink::Calibration::Zero);
    m_frame.GiveUpCalibration(CInstrumentLink::Calibration::Haze);
    CInstrumentDialog::reject();
}

void CHazeDlg::OnInitDialog()
{
    // When both flags are set, steps 0 to 2 are skipped and the wizard opens at the sample's first
    // pass. For example, black 1 and white 1 give step 3; white alone gives step 0.
    m_nStep = (m_frame.Link().BlackCalDone() != 0 && m_frame.Link().WhiteCalDone() != 0) ? 3 : 0;
    UpdateStep();
}

void CHazeDlg::UpdateStep()
{
    const CKestrelDoc* doc = m_frame.document();
    // ISO is m_nHazeStandard 1; with no document the wizard behaves as ASTM.
    const bool iso = doc && doc->m_nHazeStandard == 1;
    // Under ASTM one sample pass is enough, so reaching step 4 accepts. ISO also needs the
    // haze-port pass of step 4 and accepts at step 5.
    if (m_nStep >= 5 || (m_nStep == 4 && !iso)) {
        accept();
        return;
    }
    // Steps 2 to 4 keep the default "测试" button text.
    unsigned button = IDS_TEST, prompt = 0;
    switch (m_nStep) {
    case 0: button = IDS_BUTTON_BLACK_CAL; prompt = IDS_WIZARD_ZERO_CAL; break;
    case 1: button = IDS_BUTTON_WHITE_CAL; prompt = IDS_WIZARD_HAZE_CAL; break;
    case 2: prompt = IDS_WIZARD_AIR_STANDARD; break;
    case 3: prompt = iso ? IDS_WIZARD_SAMPLE_COMP_PORT : IDS_WIZARD_SAMPLE_HAZE_PORT; break;
    case 4: prompt = IDS_WIZARD_SAMPLE_HAZE_PORT; break;
    // A negative step leaves both texts unchanged.
    default: return;
    }
    m_btnAction->setText(LoadResString(button));
    m_stPrompt->setText(LoadResString(prompt));
}

void CHazeDlg::OnStepAction()
{
    // The step waits for the reply to the command already sent, so a press while busy does
    // nothing.
    if (m_frame.IsBusy())
        return;
    const CKestrelDoc* doc = m_frame.document();
    const bool bd = doc && doc->IsHazeModel();
    const int standard = doc ? doc->m_nHazeStandard : 0;
    // The calibration its steps took is gone (the link was lost, or a
    // calibration failed since): back to the first step to take it again,
    // with nothing measured under the lost one.
    const CInstrumentLink& link = m_frame.Link();
    // Step 2 (air standard) needs only the white flag; steps 3 and 4 need both flags. For example,
    // at step 3 with white 1 and black 0 the wizard goes back to step 0.
    const bool calibrated = link.WhiteCalDone() != 0 && (m_nStep == 2 || link.BlackCalDone() != 0);
    if (m_nStep >= 2 && !calibrated) {
        m_nStep = 0;
        UpdateStep();
        return;
    }
    switch (m_nStep) {
    case 0:
        // bd selects the BD command family of the haze models; every other instrument gets the BC
        // frames.
        bd ? m_frame.SendZeroCalibrationBD() : m_frame.SendZeroCalibrationBC();
        break;
    case 1:
        bd ? m_frame.SendHazeCalibrationBD() : m_frame.SendHazeCalibrationBC(0);
        break;
    case 2:
        m_frame.SendMeasureBB(1);
        break;
    case 3:
        // The first sample pass (under ISO the reference pass).
        if (standard == 0 && m_frame.IsAverageMode())
            m_frame.RunAveragedMeasurement();
        else
            bd ? m_frame.SendMeasureBD(standard) : m_frame.SendMeasureBC(0, false);
        break;
    case 4:
        // The second sample pass: standard 2 for BD, or BC with secondSamplePass true.
        bd ? m_frame.SendMeasureBD(2) : m_frame.SendMeasureBC(0, true);
        break;
    default:
        break;
    }
}
