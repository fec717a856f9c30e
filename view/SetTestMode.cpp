/*
 * Lets the user choose the haze standard, ASTM or ISO; the measuring-method, haze and geometry
 * groups are built but kept hidden. The constructor runs OnInitDialog, which copies the document's
 * settings into members, forces transmission and SCI, and checks the radios to match. The slots
 * change only those members. OnOK copies them back into the document. When the standard changed,
 * it first forgets the link's calibrations, closes the dialog and asks for recalibration: a white
 * calibration for a haze model, otherwise a black calibration chained to white. It then saves the
 * setup.
 */
#include "SetTestMode.h"

#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "Prompt.h"
#include "SettingsSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using settings::Log;
using settings::IDS_LOG_SAVED;
using settings::IDS_CAPTION_PROMPT;
using settings::Text;

namespace {

constexpr unsigned IDS_CAPTION = 23040;
constexpr unsigned IDS_GROUP_STANDARD = 23041;
constexpr unsigned IDS_ASTM = 23042;
constexpr unsigned IDS_ISO = 23043;
constexpr unsigned IDS_GROUP_METHOD = 23044;
constexpr unsigned IDS_TRANSMISSION = 23045;
constexpr unsigned IDS_REFLECTION = 23046;
constexpr unsigned IDS_GROUP_HAZE = 23047;
constexpr unsigned IDS_MEASURE_HAZE = 23048;
constexpr unsigned IDS_GROUP_TEST_MODE = 23049;
constexpr unsigned IDS_SCI = 23050;
constexpr unsigned IDS_SCE = 23051;
constexpr unsigned IDS_SCI_SCE = 23052;

constexpr unsigned IDS_LOG_TRANSMISSION = 273;
constexpr unsigned IDS_LOG_REFLECTION = 274;
constexpr unsigned IDS_LOG_SCI = 275;
constexpr unsigned IDS_LOG_SCE = 276;
constexpr unsigned IDS_LOG_SCI_SCE = 277;

constexpr unsigned IDS_COVER_ON = 368;
constexpr unsigned IDS_COVER_OFF = 369;
constexpr unsigned IDS_CALIBRATE_AGAIN = 370;

// Each radio joins the given button group, so only one button of that group can be checked at a
// time.
QRadioButton* radio(unsigned textId, int id, QWidget* parent, QButtonGroup* group)
{
    auto* button = new QRadioButton(Text(textId), parent);
    settings::SetControlId(button, id);
    group->addButton(button);
    return button;
}

} // namespace

Csettestmode::Csettestmode(CKestrelDoc& doc, CInstrumentFrame& frame, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_frame(frame)
{
    setObjectName(QStringLiteral("Csettestmode"));
    setWindowTitle(Text(IDS_CAPTION));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);

    auto* standard = new QGroupBox(Text(IDS_GROUP_STANDARD), this);
    auto* standardRow = new QHBoxLayout(standard);
    auto* standardGroup = new QButtonGroup(this);
    m_pAstm = radio(IDS_ASTM, IDC_ASTM, standard, standardGroup);
    m_pIso = radio(IDS_ISO, IDC_ISO, standard, standardGroup);
    standardRow->addWidget(m_pAstm);
    standardRow->addWidget(m_pIso);
    layout->addWidget(standard);

    // Hidden in the dialog and never shown: measuring method, haze, geometry.
    auto* method = new QGroupBox(Text(IDS_GROUP_METHOD), this);
    auto* methodRow = new QHBoxLayout(method);
    auto* methodGroup = new QButtonGroup(this);
    m_pTransmission = radio(IDS_TRANSMISSION, 1058, method, methodGroup);
    m_pReflection = radio(IDS_REFLECTION, 1059, method, methodGroup);
    methodRow->addWidget(m_pTransmission);
    methodRow->addWidget(m_pReflection);
    auto* haze = new QGroupBox(Text(IDS_GROUP_HAZE), this);
    auto* hazeRow = new QHBoxLayout(haze);
    m_pHaze = new QCheckBox(Text(IDS_MEASURE_HAZE), haze);
    settings::SetControlId(m_pHaze, 1167);
    hazeRow->addWidget(m_pHaze);
    auto* testMode = new QGroupBox(Text(IDS_GROUP_TEST_MODE), this);
    settings::SetControlId(testMode, 1070);
    auto* testModeRow = new QHBoxLayout(testMode);
    auto* testModeGroup = new QButtonGroup(this);
    m_pSci = radio(IDS_SCI, 1039, testMode, testModeGroup);
    m_pSce = radio(IDS_SCE, 1040, testMode, testModeGroup);
    m_pSciSce = radio(IDS_SCI_SCE, 1056, testMode, testModeGroup);
    for (QRadioButton* b : {m_pSci, m_pSce, m_pSciSce})
        testModeRow->addWidget(b);
    // The hidden groups are still built and connected, so OnInitDialog and OnTransmission can set
    // their state.
    for (QGroupBox* hidden : {method, haze, testMode}) {
        hidden->hide();
        layout->addWidget(hidden);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(Text(IDS_BUTTON_OK), this);
    ok->setObjectName(QStringLiteral("IDC_1003"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &Csettestmode::OnOK);
    connect(m_pAstm, &QRadioButton::clicked, this, &Csettestmode::OnASTM);
    connect(m_pIso, &QRadioButton::clicked, this, &Csettestmode::OnISO);
    connect(m_pTransmission, &QRadioButton::clicked, this, &Csettestmode::OnTransmission);
    connect(m_pReflection, &QRadioButton::clicked, this, &Csettestmode::OnReflection);
    connect(m_pSci, &QRadioButton::clicked, this, &Csettestmode::OnSCI);
    connect(m_pSce, &QRadioButton::clicked, this, &Csettestmode::OnSCE);
    connect(m_pSciSce, &QRadioButton::clicked, this, &Csettestmode::OnSCIandSCE);
    connect(m_pHaze, &QCheckBox::clicked, this, &Csettestmode::OnHazeCheck);

    // Run from the constructor, so the controls show the document as it is when the dialog is
    // made.
    OnInitDialog();
}

void Csettestmode::OnInitDialog()
{
    // All four settings start as the document's values; method and test mode are then overridden
    // below.
    m_nMeasureMethod = m_doc.m_nMeasureMethod;
    m_nTestMode = m_doc.m_nTestMode;
    m_nHazeMode = m_doc.m_nHazeMode;
    m_nHazeStandard = m_doc.m_nHazeStandard;
    // Always transmission and SCI.
    m_nMeasureMethod = 1;
    m_nTestMode = 0;
    // Disabled so only transmission and SCI can be chosen. OnTransmission then enables the haze
    // box and disables SCE and SCI+SCE again, logging the transmission choice each time this runs.
    for (QRadioButton* b : {m_pReflection, m_pSci, m_pSce, m_pSciSce})
        b->setEnabled(false);
    m_pTransmission->setChecked(true);
    OnTransmission();
    QRadioButton* geometry[3] = {m_pSci, m_pSce, m_pSciSce};
    // With m_nTestMode forced to 0, SCI is checked; the range check keeps the array index valid.
    if (m_nTestMode >= 0 && m_nTestMode <= 2)
        geometry[m_nTestMode]->setChecked(true);
    if (m_nHazeMode == 1)
        m_pHaze->setChecked(true);
    (m_nHazeStandard == 0 ? m_pAstm : m_pIso)->setChecked(true);
}

void Csettestmode::OnASTM() { m_nHazeStandard = 0; }
void Csettestmode::OnISO() { m_nHazeStandard = 1; }

void Csettestmode::OnTransmission()
{
    m_nMeasureMethod = 1;
    m_nTestMode = 0;
    m_pHaze->setEnabled(true);
    m_pSci->setChecked(true);
    m_pSce->setChecked(false);
    m_pSce->setEnabled(false);
    m_pSciSce->setChecked(false);
    m_pSciSce->setEnabled(false);
    Log(IDS_LOG_TRANSMISSION);
}

void Csettestmode::OnReflection()
{
    m_nMeasureMethod = 0;
    m_pHaze->setEnabled(false);
    for (QRadioButton* b : {m_pSci, m_pSce, m_pSciSce})
        b->setEnabled(true);
    Log(IDS_LOG_REFLECTION);
}

void Csettestmode::OnSCI()
{
    m_nTestMode = 0;
    Log(IDS_LOG_SCI);
}

void Csettestmode::OnSCE()
{
    m_nTestMode = 1;
    Log(IDS_LOG_SCE);
}

void Csettestmode::OnSCIandSCE()
{
    m_nTestMode = 2;
    Log(IDS_LOG_SCI_SCE);
}

// clicked arrives after the box has toggled, so checking it again undoes a click that cleared it.
// m_nHazeMode is left unchanged.
void Csettestmode::OnHazeCheck()
{
    // Haze is always measured: the box cannot be cleared.
    m_pHaze->setChecked(true);
}

// True for a haze model. A changed standard then takes only a white calibration.
bool Csettestmode::oneStepFlow() const
{
    return m_doc.IsHazeModel();
}

void Csettestmode::OnOK()
{
    // Method, test mode and haze mode are always written back; the standard is written only when
    // it differs.
    m_doc.m_nMeasureMethod = m_nMeasureMethod;
    m_doc.m_nTestMode = m_nTestMode;
    m_doc.m_nHazeMode = m_nHazeMode;
    if (m_nHazeStandard != m_doc.m_nHazeStandard) {
        // Another standard: the calibration no longer holds.
        m_frame.Link().ForgetCalibrations();
        // Chosen before the standard changes. A haze model gets the calibrate-again text;
        // otherwise ISO (non-zero) gets the cover-off text and ASTM the cover-on text.
        const unsigned prompt = oneStepFlow()          ? IDS_CALIBRATE_AGAIN
                                : m_nHazeStandard != 0 ? IDS_COVER_OFF
                                                       : IDS_COVER_ON;
        // Written before the prompt, so the document holds the new standard whatever the user
        // answers.
        m_doc.m_nHazeStandard = m_nHazeStandard;
        m_doc.SyncRecordContext();
        // The dialog is closed before the message box and any calibration run.
        done(IDOK);
        if (Prompts().MessageBox(Text(prompt), Text(IDS_CAPTION_PROMPT), MB_OKCANCEL) == IDOK) {
            if (oneStepFlow()) {
                m_frame.RunWhiteCalibration();
            } else {
                // The chain flag is set before the black calibration starts and cleared when that
                // calibration is cancelled.
                m_frame.m_bChainWhiteCal = 1;
                if (m_frame.RunBlackCalibration() == IDCANCEL)
                    m_frame.m_bChainWhiteCal = 0;
            }
        }
    }
    // The document holds the choice either way; "saved" only when setup.ini
    // does too.
    if (m_doc.SaveSetup())
        Log(IDS_LOG_SAVED);
    done(IDOK);
}
