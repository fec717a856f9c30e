/*
 * A modal choice between the 7 mm and 21 mm aperture, kept in the document's m_nHazeCaliber as 1
 * for 7 mm and 0 for 21 mm. The constructor builds two exclusive radio buttons and checks one from
 * the stored value. OnClickedOk, which accept also reaches, writes back only a changed value, then
 * drops the link's calibrations, saves the setup and, on a live link, posts a new showing of the
 * instrument information.
 */
#include "CaliberSetting.h"

#include "DialogButtons.h"
#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "Prompt.h"
#include "StringTable.h"
#include "WriteStrings.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CaliberSetting::CaliberSetting(CKestrelDoc& doc, CInstrumentFrame& frame, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_frame(frame)
{
    setWindowTitle(LoadResString(IDS_APERTURE_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(LoadResString(IDS_APERTURE_LABEL), this);
    auto* boxLayout = new QHBoxLayout(box);
    m_radio7 = new QRadioButton(QStringLiteral("7mm"), box);
    m_radio7->setObjectName(QStringLiteral("1039"));
    m_radio21 = new QRadioButton(QStringLiteral("21mm"), box);
    m_radio21->setObjectName(QStringLiteral("1040"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_radio7);
    group->addButton(m_radio21);
    boxLayout->addWidget(m_radio7);
    boxLayout->addWidget(m_radio21);
    layout->addWidget(box);
    layout->addWidget(MakeOkCancelButtons(this));

    // 7 mm only for the value 1; anything else shows 21 mm.
    (m_doc.m_nHazeCaliber == 1 ? m_radio7 : m_radio21)->setChecked(true);
}

void CaliberSetting::OnClickedOk()
{
    // A stored 2 shows as 21 mm; confirmed, it becomes 0, which counts as a change. An unchanged
    // choice closes with no other effect.
    const int value = m_radio7->isChecked() ? 1 : 0;
    if (value != m_doc.m_nHazeCaliber) {
        m_doc.m_nHazeCaliber = value;
        m_frame.m_bShowInstrumentInfo = true;
        m_frame.Link().ForgetCalibrations();
        m_doc.SaveSetup();
        if (m_frame.IsLinkUp())
            m_frame.PostShowInstrumentInfo();
    }
    done(IDOK);
}
