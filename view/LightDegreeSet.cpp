/*
 * A dialog for choosing up to three illuminant/observer sets, each a row holding a check box, an
 * illuminant list and an observer list. The constructor builds the rows and then calls
 * OnInitDialog, which fills the lists, loads the eight stored values through LoadSettings and sets
 * the check boxes from them. The eight int members mirror the eight keys of kKeys and are the
 * state shared by loading, the lists and saving. OnOK turns the list positions and check boxes
 * back into codes and hands them to SaveSettings. Every check box click and list change only
 * writes a log entry.
 */
#include "LightDegreeSet.h"

#include "KestrelDoc.h"
#include "ProfileFile.h"
#include "Prompt.h"
#include "Settings.h"
#include "SettingsSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using settings::Log;
using settings::IDS_LOG_CANCELLED;
using settings::IDS_LOG_SAVED;
using settings::Text;

namespace {

constexpr unsigned IDS_CAPTION = 23020;
constexpr unsigned IDS_TIP = 23021;
constexpr unsigned IDS_HEAD_ILLUMINANT = 23022;
constexpr unsigned IDS_HEAD_OBSERVER = 23023;
constexpr unsigned IDS_SET1 = 23024;
constexpr unsigned IDS_OBSERVER_2 = 23027;
constexpr unsigned IDS_OBSERVER_10 = 23028;

constexpr unsigned IDS_LOG_SET2_ON = 281;
constexpr unsigned IDS_LOG_SET2_OFF = 282;
constexpr unsigned IDS_LOG_SET3_ON = 283;
constexpr unsigned IDS_LOG_SET3_OFF = 284;
// onSelchange adds the list's offset from IDC_ILLUMINANT1, so the set 1 observer list (1035) logs
// 286 and the set 3 observer list (1039) logs 290.
constexpr unsigned IDS_LOG_LIST_FIRST = 285;  // 285 .. 290, one per list

// The offered illuminants: A, C, D65 (codes 0, 1, 4).
int listIndexOfIlluminant(int code)
{
    // Any other code, unknown ones included, falls back to index 0 (A). Code 4 gives index 2,
    // which a list without D65 does not have; FillHazeIlluminants handles that case.
    switch (code) {
    case 0: return 0;
    case 1: return 1;
    case 4: return 2;
    default: return 0;
    }
}

// The order must match the members array in LoadSettings, the inEffect array and the values array
// in SaveSettings; entries 2 and 5 hold the on/off flags of sets 2 and 3.
const char* const kKeys[8] = {"m_nGyType", "Degree_mode", "datastyle2", "m_nGyType2",
                              "Degree_mode2", "datastyle3", "m_nGyType3", "Degree_mode3"};

} // namespace

CLIGHTDEGREESET::CLIGHTDEGREESET(CKestrelDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("CLIGHTDEGREESET"));
    setWindowTitle(Text(IDS_CAPTION));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    auto* tip = new QLabel(Text(IDS_TIP), this);
    settings::SetControlId(tip, 1020);
    layout->addWidget(tip);

    auto* grid = new QGridLayout;
    auto* headIlluminant = new QLabel(Text(IDS_HEAD_ILLUMINANT), this);
    settings::SetControlId(headIlluminant, 1256);
    m_pObserverHead = new QLabel(Text(IDS_HEAD_OBSERVER), this);
    settings::SetControlId(m_pObserverHead, 1024);
    grid->addWidget(headIlluminant, 0, 1);
    grid->addWidget(m_pObserverHead, 0, 2);
    // Pointers to the member pointers, so the loop can store each new box in m_pSet1, m_pSet2 or
    // m_pSet3.
    QCheckBox** checks[3] = {&m_pSet1, &m_pSet2, &m_pSet3};
    for (int s = 0; s < 3; ++s) {
        auto* check = new QCheckBox(Text(IDS_SET1 + unsigned(s)), this);
        settings::SetControlId(check, IDC_SET1 + s);
        *checks[s] = check;
        grid->addWidget(check, s + 1, 0);
        for (int k = 0; k < 2; ++k) {
            auto* list = new QComboBox(this);
            // Ids run 1034 + 2s + k, with k 0 for illuminant and 1 for observer; set 2's observer
            // (s 1, k 1) is index 3, id 1037. The m_lists index equals id minus IDC_ILLUMINANT1,
            // which List relies on.
            settings::SetControlId(list, IDC_ILLUMINANT1 + 2 * s + k);
            m_lists[2 * s + k] = list;
            grid->addWidget(list, s + 1, 1 + k);
        }
        // The observer lists hold "2゜" and "10゜".
        m_lists[2 * s + 1]->addItem(Text(IDS_OBSERVER_2));
        m_lists[2 * s + 1]->addItem(Text(IDS_OBSERVER_10));
    }
    // Set 1 is always in use: its box is there, ticked, but never shown.
    m_pSet1->hide();
    m_pSet1->setEnabled(false);
    layout->addLayout(grid);
    layout->addStretch(1);

    const settings::OkCancel buttons = settings::MakeOkCancel(this);
    connect(buttons.ok, &QPushButton::clicked, this, &CLIGHTDEGREESET::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &CLIGHTDEGREESET::reject);
    layout->addWidget(buttons.box);

    connect(m_pSet2, &QCheckBox::clicked, this, &CLIGHTDEGREESET::OnClickSet2);
    connect(m_pSet3, &QCheckBox::clicked, this, &CLIGHTDEGREESET::OnClickSet3);
    // Each lambda captures its own i, so a list reports its own id.
    for (int i = 0; i < 6; ++i)
        connect(m_lists[i], &QComboBox::activated, this, [this, i] { onSelchange(IDC_ILLUMINANT1 + i); });

    OnInitDialog();
}

QComboBox* CLIGHTDEGREESET::List(int id) const
{
    const int i = id - IDC_ILLUMINANT1;
    // Ids outside 1034 .. 1039 give nullptr.
    return i >= 0 && i < 6 ? m_lists[i] : nullptr;
}

void CLIGHTDEGREESET::OnInitDialog()
{
    FillHazeIlluminants();
    // When set 2 is on, nothing is disabled, because the widgets are created enabled; when it is
    // off, set 3's box and lists 2 .. 5 are disabled.
    if (m_nDataStyle2 != 0) {
        m_pSet2->setChecked(true);
        m_pSet3->setChecked(m_nDataStyle3 != 0);
    } else {
        m_pSet2->setChecked(false);
        m_pSet3->setChecked(false);
        enableSets23(false);
    }
    // One set only for these instruments.
    const int type = m_doc.m_nModelCode;
    // Only set 1's illuminant list stays visible. The hidden widgets still hold the loaded values,
    // and OnOK reads and saves all of them.
    if (type == 1281 || m_doc.IsHazeModel()) {
        for (QWidget* w : {static_cast<QWidget*>(m_pSet2), static_cast<QWidget*>(m_pSet3),
                           static_cast<QWidget*>(m_lists[1]), static_cast<QWidget*>(m_lists[2]),
                           static_cast<QWidget*>(m_lists[3]), static_cast<QWidget*>(m_lists[4]),
                           static_cast<QWidget*>(m_lists[5]), static_cast<QWidget*>(m_pObserverHead)})
            w->hide();
    }
}

void CLIGHTDEGREESET::FillHazeIlluminants()
{
    // The illuminant lists hold two items for type 1284 and three otherwise.
    const bool withD65 = m_doc.m_nModelCode != 1284;
    for (int s = 0; s < 3; ++s) {
        QComboBox* list = m_lists[2 * s];
        list->clear();
        list->addItem(QStringLiteral("A"));
        list->addItem(QStringLiteral("C"));
        if (withD65)
            list->addItem(QStringLiteral("D65"));
    }
    m_pSet1->setChecked(true);
    // LoadSettings must run before the selections below, since they are taken from the members it
    // fills.
    LoadSettings();
    const int illuminants[3] = {m_nGyType, m_nGyType2, m_nGyType3};
    const int observers[3] = {m_nDegreeMode, m_nDegreeMode2, m_nDegreeMode3};
    for (int s = 0; s < 3; ++s) {
        const int index = listIndexOfIlluminant(illuminants[s]);
        // D65 where the list has no D65 (type 1284) shows no selection.
        m_lists[2 * s]->setCurrentIndex(index < m_lists[2 * s]->count() ? index : -1);
        // Code 0 selects item 1 (10゜) and any other code selects item 0 (2゜). OnOK maps index 0
        // back to 1, so a stored value other than 0 or 1 is saved as 1.
        m_lists[2 * s + 1]->setCurrentIndex(observers[s] == 0 ? 1 : 0);
    }
}

void CLIGHTDEGREESET::LoadSettings()
{
    const ProfileFile ini = m_doc.SettingsFiles().LoadSetupIni(SetupIniPath());
    // A key the file does not hold (a first start) takes the value every
    // result is computed under, so that OK without a change changes nothing.
    const int inEffect[8] = {m_doc.m_nGyType[0], m_doc.m_nDegreeMode[0], m_doc.m_nDataStyle[0],
                             m_doc.m_nGyType[1], m_doc.m_nDegreeMode[1], m_doc.m_nDataStyle[1],
                             m_doc.m_nGyType[2], m_doc.m_nDegreeMode[2]};
    int* members[8] = {&m_nGyType, &m_nDegreeMode, &m_nDataStyle2, &m_nGyType2,
                       &m_nDegreeMode2, &m_nDataStyle3, &m_nGyType3, &m_nDegreeMode3};
    for (int i = 0; i < 8; ++i) {
        // The stored text is cut to 255 characters and converted. The default text is the
        // document's value, so a missing key reads as the value already in force.
        const QString text = ini.Value(QStringLiteral("setup"), QLatin1String(kKeys[i]),
                                       SettingsIntText(inEffect[i])).left(255);
        *members[i] = SettingsTextToInt(text);
    }
}

bool CLIGHTDEGREESET::SaveSettings()
{
    const int values[8] = {m_nGyType, m_nDegreeMode, m_nDataStyle2, m_nGyType2,
                           m_nDegreeMode2, m_nDataStyle3, m_nGyType3, m_nDegreeMode3};
    std::vector<SetupKey> keys;
    for (int i = 0; i < 8; ++i)
        keys.push_back({QStringLiteral("setup"), QLatin1String(kKeys[i]), SettingsIntText(values[i])});
    // All eight keys go into one write in kKeys order.
    const bool stored = m_doc.SettingsFiles().WriteSetupKeys(keys);

    // The document takes the values even when the write fails, so they apply to this run either
    // way. Slot 0 of m_nDataStyle receives the set 2 flag and slot 1 the set 3 flag.
    m_doc.m_nGyType[0] = m_nGyType;
    m_doc.m_nDegreeMode[0] = m_nDegreeMode;
    m_doc.m_nDataStyle[0] = m_nDataStyle2;
    m_doc.m_nGyType[1] = m_nGyType2;
    m_doc.m_nDegreeMode[1] = m_nDegreeMode2;
    m_doc.m_nDataStyle[1] = m_nDataStyle3;
    m_doc.m_nGyType[2] = m_nGyType3;
    m_doc.m_nDegreeMode[2] = m_nDegreeMode3;
    return stored;
}

void CLIGHTDEGREESET::enableSets23(bool enable)
{
    m_pSet3->setEnabled(enable);
    // Lists 2 .. 5 belong to sets 2 and 3; set 2's own box always stays enabled.
    for (int i = 2; i < 6; ++i)
        m_lists[i]->setEnabled(enable);
}

void CLIGHTDEGREESET::OnClickSet2()
{
    if (m_pSet2->isChecked()) {
        enableSets23(true);
        Log(IDS_LOG_SET2_ON);
    } else {
        // Set 3 is only in use together with set 2, so turning set 2 off clears set 3 as well.
        m_pSet3->setChecked(false);
        enableSets23(false);
        Log(IDS_LOG_SET2_OFF);
    }
}

void CLIGHTDEGREESET::OnClickSet3()
{
    // Only logs; OnOK reads the box state.
    Log(m_pSet3->isChecked() ? IDS_LOG_SET3_ON : IDS_LOG_SET3_OFF);
}

void CLIGHTDEGREESET::onSelchange(int id)
{
    QComboBox* list = List(id);
    // The log carries the text now shown, which is empty when a list has no selection.
    Log(IDS_LOG_LIST_FIRST + unsigned(id - IDC_ILLUMINANT1), list->currentText());
}

void CLIGHTDEGREESET::OnOK()
{
    // Illuminant: list index 2 is D65 (4). A list without a selection (D65
    // stored, but not offered for type 1284) keeps the stored code.
    const auto illuminant = [](const QComboBox* list, int stored) {
        switch (list->currentIndex()) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 4;
        default: return stored;
        }
    };
    // The inverse of the selection in FillHazeIlluminants: index 0 (2゜) gives 1, and anything
    // else, including no selection, gives 0.
    const auto observer = [](const QComboBox* list) { return list->currentIndex() == 0 ? 1 : 0; };
    m_nGyType = illuminant(m_lists[0], m_nGyType);
    m_nDegreeMode = observer(m_lists[1]);
    m_nGyType2 = illuminant(m_lists[2], m_nGyType2);
    m_nDegreeMode2 = observer(m_lists[3]);
    m_nGyType3 = illuminant(m_lists[4], m_nGyType3);
    m_nDegreeMode3 = observer(m_lists[5]);
    // The flags come from the boxes even when they are hidden; for one-set instruments they keep
    // what OnInitDialog set from the stored values.
    m_nDataStyle2 = m_pSet2->isChecked() ? 1 : 0;
    m_nDataStyle3 = m_pSet3->isChecked() ? 1 : 0;
    // In force either way; "saved" only when setup.ini holds the values.
    if (SaveSettings())
        Log(IDS_LOG_SAVED);
    // The dialog closes whether or not the file write succeeded.
    accept();
}

void CLIGHTDEGREESET::reject()
{
    // Nothing is written, and the document keeps its values.
    Log(IDS_LOG_CANCELLED);
    QDialog::reject();
}
