#include "TargetDialogs.h"

#include "DialogButtons.h"
#include "InstrumentFrame.h"
#include "Prompt.h"
#include "Settings.h"
#include "StringTable.h"
#include "WriteStrings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CTargetSelect::CTargetSelect(CInstrumentFrame& frame, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(IDS_TARGET_SELECT_CAPTION));
    auto* layout = new QVBoxLayout(this);
    m_radio[0] = new QRadioButton(LoadResString(IDS_REFLECTANCE), this);
    m_radio[0]->setObjectName(QStringLiteral("1136"));
    m_radio[1] = new QRadioButton(QStringLiteral("L*a*b*/XYZ"), this);
    m_radio[1]->setObjectName(QStringLiteral("1137"));
    layout->addWidget(m_radio[0]);
    layout->addWidget(m_radio[1]);
    layout->addWidget(MakeOkCancelButtons(this));
    // Reset to 0 at construction and written on each radio click, not on OK, so Cancel keeps the
    // last clicked choice.
    frame.m_nTargetSelection = 0;
    m_radio[0]->setChecked(true);
    // The lambdas hold a raw pointer to the frame, which must outlive the dialog.
    CInstrumentFrame* f = &frame;
    connect(m_radio[0], &QRadioButton::clicked, this, [f] { f->m_nTargetSelection = 0; });
    connect(m_radio[1], &QRadioButton::clicked, this, [f] { f->m_nTargetSelection = 1; });
}

CNEW_COLOR_LAB_XYZ::CNEW_COLOR_LAB_XYZ(CInstrumentFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame)
{
    setWindowTitle(LoadResString(IDS_ADD_STANDARD_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_xyz = new QRadioButton(QStringLiteral("XYZ"), this);
    m_xyz->setObjectName(QStringLiteral("1089"));
    m_lab = new QRadioButton(QStringLiteral("L*a*b*"), this);
    m_lab->setObjectName(QStringLiteral("1090"));
    grid->addWidget(m_xyz, 0, 0);
    grid->addWidget(m_lab, 0, 1);
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QString::number(1091 + i));
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::number(1094 + i));
        grid->addWidget(m_labels[i], i + 1, 0);
        grid->addWidget(m_edits[i], i + 1, 1);
    }
    m_nameLabel = new QLabel(LoadResString(IDS_NAME_COLON), this);
    m_nameLabel->setObjectName(QStringLiteral("1097"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1138"));
    grid->addWidget(m_nameLabel, 4, 0);
    grid->addWidget(m_name, 4, 1);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(this));
    connect(m_xyz, &QRadioButton::clicked, this, &CNEW_COLOR_LAB_XYZ::OnRadio);
    connect(m_lab, &QRadioButton::clicked, this, &CNEW_COLOR_LAB_XYZ::OnRadio);

    m_xyz->setChecked(true);
    // Called once by hand because setChecked doesn't emit clicked, so the labels would otherwise
    // start empty.
    OnRadio();
    const bool named = m_frame.m_nTargetSelection == 1;
    m_nameLabel->setVisible(named);
    m_name->setVisible(named);
    // The name row is shown only after a values choice (selection 1); otherwise it stays hidden
    // and empty, and OnOK stores an empty name.
    if (named)
        m_name->setText(QStringLiteral("Target"));
}

void CNEW_COLOR_LAB_XYZ::OnRadio()
{
    static const char* const lab[3] = {"L*:", "a*:", "b*:"};
    static const char* const xyz[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setText(QString::fromLatin1(m_lab->isChecked() ? lab[i] : xyz[i]));
}

void CNEW_COLOR_LAB_XYZ::OnOK()
{
    // Type 1 is L*a*b*, 2 is XYZ; each edit's text goes through SettingsTextToDouble and is stored
    // as a float.
    m_frame.m_nNewStandardType = m_lab->isChecked() ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        m_frame.m_fNewStandardValues[i] = float(SettingsTextToDouble(m_edits[i]->text()));
    m_frame.m_strNewStandardName = m_name->text();
    done(IDOK);
}
