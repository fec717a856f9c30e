/*
 * Builds and runs the column chooser. Three category buttons fill the tab bar and the available
 * list from the static Tabs and Entries tables for the document's instrument type. The add and
 * remove buttons move captions into the chosen list, and four order buttons rearrange it.
 * OnInitDialog resets the controls and then LoadColumns fills the chosen list from the section for
 * the mode. OnOK writes the list back through SaveColumns, then either has the frame's view reload
 * and rebuild the result list (list mode) or copies the captions into the frame's print table
 * (print mode). The mode is read from the frame on each call, so one instance serves both
 * commands.
 */
#include "SelectOpption.h"

#include "ColumnSections.h"
#include "KestrelDoc.h"
#include "InstrumentFrame.h"
#include "Prompt.h"
#include "Settings.h"
#include "SettingsSupport.h"
#include "ViewServices.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

using settings::Log;
using settings::IDS_LOG_CANCELLED;
using settings::IDS_LOG_SAVED;
using settings::IDS_CAPTION_PROMPT;
using settings::Text;

namespace {

constexpr unsigned IDS_SPECTRAL = 41117;
constexpr unsigned IDS_COLOR_SPACE = 41118;
constexpr unsigned IDS_INDICES = 41119;
constexpr unsigned IDS_DIFFERENCES = 41120;
constexpr unsigned IDS_FORMULAS = 41121;
constexpr unsigned IDS_CAPTION_LIST = 59398;
constexpr unsigned IDS_CAPTION_PRINT = 59399;
constexpr unsigned IDS_AVAILABLE = 23060;
constexpr unsigned IDS_CHOSEN = 23061;
constexpr unsigned IDS_ADD = 23062;
constexpr unsigned IDS_REMOVE = 23063;
constexpr unsigned IDS_REMOVE_ALL = 23064;
constexpr unsigned IDS_TOP = 23065;
constexpr unsigned IDS_UP = 23066;
constexpr unsigned IDS_DOWN = 23067;
constexpr unsigned IDS_BOTTOM = 23068;
constexpr unsigned IDS_PRINT_LIMIT = 378;

constexpr unsigned IDS_LOG_REMOVE_ALL = 294;
constexpr unsigned IDS_LOG_ADD = 295;
constexpr unsigned IDS_LOG_REMOVE = 296;

// Types 1282 and 1286 get every category and tab; Tabs, Entries and OnInitDialog narrow what every
// other type is offered.
bool fullSet(int type)
{
    return type == 1282 || type == 1286;
}

// Gives thirty-one captions, from 400 to 700 nm in steps of 10, each made by putting the
// wavelength into format: "%dnm" gives "400nm" through "700nm".
QStringList wavelengths(const char* format)
{
    QStringList list;
    for (int nm = 400; nm <= 700; nm += 10)
        list << QString::asprintf(format, nm);
    return list;
}

// Each literal is read as UTF-8 so that captions holding °, Δ or ' come out as written.
QStringList latin(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

QStringList colourSpace()
{
    return latin({"L*", "a*", "b*", "c*", "h", "X", "Y", "Z", "x", "y", "R", "G", "B", "Gray",
                  "u*", "v*", "L(Hunter)", "a(Hunter)", "b(Hunter)", "DENSITY(A) C",
                  "DENSITY(A) M", "DENSITY(A) Y", "DENSITY(T) C", "DENSITY(T) M", "DENSITY(T) Y",
                  "DENSITY(E) C", "DENSITY(E) M", "DENSITY(E) Y", "DENSITY(M) C", "DENSITY(M) M",
                  "DENSITY(M) Y", "DENSITY K"});
}

QStringList colourDifferences()
{
    return latin({"DL*", "Da*", "Db*", "Dc*", "DH*", "DX", "DY", "DZ", "Dx", "Dy", "Du*", "Dv*",
                  "Δu'v'", "DL(Hunter)", "Da(Hunter)", "Db(Hunter)", "(D)DENSITY(A) C",
                  "(D)DENSITY(A) M", "(D)DENSITY(A) Y", "(D)DENSITY(T) C", "(D)DENSITY(T) M",
                  "(D)DENSITY(T) Y", "(D)DENSITY(E) C", "(D)DENSITY(E) M", "(D)DENSITY(E) Y",
                  "(D)DENSITY(M) C", "(D)DENSITY(M) M", "(D)DENSITY(M) Y", "(D)DENSITY K"});
}

QStringList differenceFormulas()
{
    return latin({"DE*ab", "DE*ch", "DE*uv", "DE*94", "DE*00", "DEab(Hunter)", "P/F DEcmc",
                  "P/F DE*ab", "P/F DE*ch", "P/F DE*94", "P/F DE*00", "DEcmc", "555",
                  "Staining fastness", "Color fastness", "Appearance strength",
                  "Integrated Strength", "Color strength", "K/S(MAX)"});
}

// Only type 1286 gets "Clarity", placed after "Total Tran", so every entry after it sits one place
// later for that type.
QStringList indices(int type)
{
    QStringList list = latin({"Tint(CIE)", "Tint(E313)", "Tint(Ganz)", "WI(CIE)", "WI(Ganz)",
                              "WI(Hunter)", "WI(Taube)", "WI(Berger)", "WI(AATCC)",
                              "WI(ASTM E313-73)", "WI(ASTM E313-10)", "YI(ASTM E313-73)",
                              "YI(ASTM E313-10)", "YI(D1925)", "ISO2470", "8°Gloss", "V(Munsell)",
                              "H(Munsell)", "C(Munsell)", "Pt-Co/Hazen/APHA", "Klett",
                              "Gardner Color"});
    list << wavelengths("K/S(%dnm)");
    list << latin({"VisibleLight(T%)", "Saybolt", "ASTM Color", "CP", "SCX", "TCS", "Milm", "Haze",
                   "Total Tran"});
    if (type == 1286)
        list << QStringLiteral("Clarity");
    list << latin({"Brightness coefficient(Y%)", "My", "dM", "EBC(x)", "EBC(z)"});
    return list;
}

// "DClarity" is appended at the end, and only for type 1286.
QStringList indexDifferences(int type)
{
    QStringList list = latin({"DTint(CIE)", "DTint(E313)", "DTint(Ganz)", "DWI(CIE)", "DWI(Ganz)",
                              "DWI(Hunter)", "DWI(Taube)", "DWI(Berger)", "DWI(AATCC)",
                              "DWI(ASTM E313-73)", "DWI(ASTM E313-10)", "DYI(ASTM E313-73)",
                              "DYI(ASTM E313-10)", "DYI(D1925)", "DISO2470", "D8°Gloss",
                              "DPt-Co/Hazen/APHA", "DKlett", "DHaze", "DT"});
    if (type == 1286)
        list << QStringLiteral("DClarity");
    return list;
}

// The selected rows of a list widget, ascending.
QList<int> selectedRows(const QListWidget* list)
{
    // Every item is scanned rather than taking selectedItems, so the rows come out in list order;
    // moveToEnd and moveByOne rely on that order.
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            rows << i;
    }
    return rows;
}

} // namespace

// Category 0 is spectral, 1 colour space and 2 indices, matching FillSpectral, FillColorSpace and
// FillIndices. Only full-set types get the index-differences tab, and an unknown category gives no
// tabs.
QList<unsigned> CSelectOpption::Tabs(int category, int type)
{
    switch (category) {
    case 0: return {IDS_SPECTRAL};
    case 1: return {IDS_COLOR_SPACE, IDS_DIFFERENCES, IDS_FORMULAS};
    case 2: return fullSet(type) ? QList<unsigned>{IDS_INDICES, IDS_DIFFERENCES}
                                 : QList<unsigned>{IDS_INDICES};
    default: return {};
    }
}

// The tab index is a position in the Tabs list for the same category and type, so the two tables
// must stay in step. For example, category 1, tab 2 and type 1282 give the difference formulas.
QStringList CSelectOpption::Entries(int category, int tab, int type)
{
    switch (category) {
    case 0:
        // Spectral entries exist only on tab 0, and only for full-set types or type 1281.
        return tab == 0 && (fullSet(type) || type == 1281) ? wavelengths("%dnm") : QStringList();
    case 1:
        if (!fullSet(type))
            return {};
        return tab == 0 ? colourSpace() : tab == 1 ? colourDifferences() : tab == 2 ? differenceFormulas()
                                                                                      : QStringList();
    case 2:
        // Any other type sees only the four haze and transmission entries, on tab 0.
        if (!fullSet(type))
            return tab == 0 ? latin({"Haze", "Total Tran", "DHaze", "DT"}) : QStringList();
        return tab == 0 ? indices(type) : tab == 1 ? indexDifferences(type) : QStringList();
    default:
        return {};
    }
}

// Builds the three button columns, the tab bar over the available list, the chosen list and the
// OK/Cancel row. Both lists stay empty until OnInitDialog runs.
CSelectOpption::CSelectOpption(CInstrumentFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("CSelectOpption"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // A column of buttons, kept in m_buttons from slot first on.
    struct ButtonDef {
        int id;
        unsigned text;
        void (CSelectOpption::*handler)();
    };
    // Slots 0–2 of m_buttons take the category buttons, 3–5 add and remove, and 6–9 the order
    // buttons. OnInitDialog shows and hides slots 0–2 by index, so the order of the defs fixes
    // which button each slot holds.
    const auto buttonColumn = [this](int first, std::initializer_list<ButtonDef> defs, bool centred) {
        auto* column = new QVBoxLayout;
        // A centred column gets stretch above and below its buttons; an uncentred one only below,
        // so it sits at the top.
        if (centred)
            column->addStretch(1);
        int slot = first;
        for (const ButtonDef& def : defs) {
            auto* b = new QPushButton(Text(def.text), this);
            settings::SetControlId(b, def.id);
            connect(b, &QPushButton::clicked, this, def.handler);
            m_buttons[slot++] = b;
            column->addWidget(b);
        }
        column->addStretch(1);
        return column;
    };
    // One of the two lists in its group box.
    const auto listGroup = [this](unsigned title, int id, QWidget* above) {
        // The group is parented to m_pOuter, so m_pOuter must exist before the first call. A
        // widget passed as above is moved into the group and laid out over the list.
        auto* group = new QGroupBox(Text(title), m_pOuter);
        auto* box = new QVBoxLayout(group);
        auto* list = new QListWidget(group);
        settings::SetControlId(list, id);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setMinimumWidth(177);
        if (above) {
            above->setParent(group);
            box->addWidget(above);
        }
        box->addWidget(list);
        return std::pair{group, list};
    };

    // Made before listGroup is first called, because the two list groups are created inside it.
    m_pOuter = new QGroupBox(Text(IDS_CAPTION_LIST), this);
    auto* outer = new QHBoxLayout(m_pOuter);
    outer->addLayout(buttonColumn(0,
                                  {{IDC_SPECTRAL, IDS_SPECTRAL, &CSelectOpption::FillSpectral},
                                   {IDC_COLOR_SPACE, IDS_COLOR_SPACE, &CSelectOpption::FillColorSpace},
                                   {IDC_INDICES, IDS_INDICES, &CSelectOpption::FillIndices}},
                                  false));
    // The bar has no parent yet; listGroup puts it into the available group.
    m_tab = new QTabBar;
    settings::SetControlId(m_tab, 1130);
    m_tab->setExpanding(false);
    m_tab->setUsesScrollButtons(false);
    m_tab->setElideMode(Qt::ElideNone);
    const auto [availableGroup, available] = listGroup(IDS_AVAILABLE, 1112, m_tab);
    m_listAvailable = available;
    outer->addWidget(availableGroup, 1);
    outer->addLayout(buttonColumn(3,
                                  {{IDC_ADD, IDS_ADD, &CSelectOpption::OnAdd},
                                   {IDC_REMOVE, IDS_REMOVE, &CSelectOpption::OnRemove},
                                   {IDC_REMOVE_ALL, IDS_REMOVE_ALL, &CSelectOpption::OnRemoveAll}},
                                  true));
    const auto [chosenGroup, chosen] = listGroup(IDS_CHOSEN, 1113, nullptr);
    m_listSelected = chosen;
    outer->addWidget(chosenGroup, 1);
    outer->addLayout(buttonColumn(6,
                                  {{IDC_TOP, IDS_TOP, &CSelectOpption::OnMoveTop},
                                   {IDC_UP, IDS_UP, &CSelectOpption::OnMoveUp},
                                   {IDC_DOWN, IDS_DOWN, &CSelectOpption::OnMoveDown},
                                   {IDC_BOTTOM, IDS_BOTTOM, &CSelectOpption::OnMoveBottom}},
                                  true));

    const settings::OkCancel buttons = settings::MakeOkCancel(this);
    connect(buttons.ok, &QPushButton::clicked, this, &CSelectOpption::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &CSelectOpption::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pOuter, 1);
    layout->addWidget(buttons.box);
    resize(760, 460);

    // A tab change refills the available list. fillCategory and OnInitDialog block this signal
    // while they rebuild the tabs, and fill the list themselves.
    connect(m_tab, &QTabBar::currentChanged, this, [this](int) { OnSelchangeTab(); });
    connect(m_listAvailable, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnDblclkAvailable(m_listAvailable->row(item)); });
}

// Matches on the object name "IDC_" followed by the id and returns null when no kept button has
// that name.
QPushButton* CSelectOpption::Button(int id) const
{
    for (QPushButton* b : m_buttons) {
        if (b && b->objectName() == QStringLiteral("IDC_%1").arg(id))
            return b;
    }
    return nullptr;
}

QStringList CSelectOpption::ChosenCaptions() const
{
    QStringList list;
    for (int i = 0; i < m_listSelected->count(); ++i)
        list << m_listSelected->item(i)->text();
    return list;
}

// Read from the frame on each call, so the mode follows whichever command opened the dialog.
bool CSelectOpption::printMode() const
{
    return m_frame.m_nSelectOpptionMode == 1;
}

// Without a document the type is taken as 1286, which counts as a full set.
int CSelectOpption::typeCode() const
{
    CKestrelDoc* doc = m_frame.document();
    return doc ? doc->m_nModelCode : 1286;
}

// Print mode always uses "printset"; list mode uses the section that ResultColumnSection gives for
// the type.
QString CSelectOpption::section() const
{
    return printMode() ? QStringLiteral("printset") : ResultColumnSection(typeCode());
}

// Starts from a single spectral tab with both lists empty. A full-set type shows the wavelengths
// with all three category buttons, type 1281 shows them without the colour-space button, and any
// other type goes straight to the indices category with all three buttons hidden.
void CSelectOpption::OnInitDialog()
{
    const int type = typeCode();
    m_strCaption = Text(IDS_SPECTRAL);
    {
        // Blocked because adding the first tab would otherwise fire OnSelchangeTab and fill the
        // list with m_nCategory left over from an earlier run.
        const QSignalBlocker block(m_tab);
        while (m_tab->count() > 0)
            m_tab->removeTab(0);
        m_tab->addTab(m_strCaption);
    }
    m_listAvailable->clear();
    m_listSelected->clear();
    // Shown again first, so buttons hidden for an earlier type do not stay hidden.
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->show();

    if (fullSet(type)) {
        m_listAvailable->addItems(Entries(0, 0, type));
    } else if (type == 1281) {
        m_listAvailable->addItems(Entries(0, 0, type));
        m_buttons[1]->hide();
    } else {
        FillIndices();
        for (int i = 0; i < 3; ++i)
            m_buttons[i]->hide();
    }
    setWindowTitle(Text(printMode() ? IDS_CAPTION_PRINT : IDS_CAPTION_LIST));
    LoadColumns();
}

// The ini path is resolved once and kept. The captions read are appended to the chosen list as
// they stand, with no check for duplicates or for entries the type offers.
void CSelectOpption::LoadColumns()
{
    if (m_strIniPath.isEmpty())
        m_strIniPath = SetupIniPath();
    CKestrelDoc* doc = m_frame.document();
    const QStringList captions = ReadColumnSection(m_strIniPath, section(), doc ? &doc->SettingsFiles() : nullptr);
    m_listSelected->addItems(captions);
    // The frame's table has CFrameContext::kPrintParamCapacity places: a longer
    // (hand-edited) section fills the chosen list but not more places.
    if (printMode()) {
        // When there are more captions than places, the count stops at the capacity and the extra
        // captions stay out of the table. When there are fewer, the remaining places are cleared.
        m_frame.m_nPrintParamCount = std::min(int(captions.size()), int(CFrameContext::kPrintParamCapacity));
        for (int i = 0; i < CFrameContext::kPrintParamCapacity; ++i)
            m_frame.m_strPrintParams[size_t(i)] = i < captions.size() ? captions[i] : QString();
    }
}

// Writes "ncount" with the number of captions, then keys "0", "1", … with the captions in order,
// all under the mode's section. For example, L* and a* give ncount 2, 0=L* and 1=a*. In print mode
// only the frame's count changes here; OnOK copies the captions.
bool CSelectOpption::SaveColumns()
{
    if (m_strIniPath.isEmpty())
        m_strIniPath = SetupIniPath();
    const QStringList chosen = ChosenCaptions();
    if (printMode())
        m_frame.m_nPrintParamCount = std::min(int(chosen.size()), int(CFrameContext::kPrintParamCapacity));
    const QString name = section();
    std::vector<SetupKey> keys;
    keys.push_back({name, QStringLiteral("ncount"), SettingsIntText(int(chosen.size()))});
    for (int i = 0; i < chosen.size(); ++i)
        keys.push_back({name, QString::number(i), chosen[i]});
    // Without a document (a dialog made on its own) nothing is kept for the
    // run.
    CSettingsFiles alone;
    CKestrelDoc* doc = m_frame.document();
    return (doc ? doc->SettingsFiles() : alone).WriteSetupKeys(keys);
}

// The category is stored before the tabs are rebuilt so that fillTab and later tab changes read
// its entries. The bar is rebuilt with signals blocked and the list is filled once, for tab 0.
void CSelectOpption::fillCategory(int category)
{
    m_nCategory = category;
    const QList<unsigned> tabs = Tabs(category, typeCode());
    {
        const QSignalBlocker block(m_tab);
        while (m_tab->count() > 0)
            m_tab->removeTab(0);
        for (unsigned id : tabs)
            m_tab->addTab(Text(id));
        m_tab->setCurrentIndex(0);
    }
    fillTab(0);
}

// The tab's caption goes into m_strCaption; the available list is replaced, which drops its
// selection.
void CSelectOpption::fillTab(int index)
{
    m_strCaption = m_tab->tabText(index);
    m_listAvailable->clear();
    m_listAvailable->addItems(Entries(m_nCategory, index, typeCode()));
}

void CSelectOpption::FillSpectral() { fillCategory(0); }
void CSelectOpption::FillColorSpace() { fillCategory(1); }
void CSelectOpption::FillIndices() { fillCategory(2); }

// The index is -1 while the bar is empty.
void CSelectOpption::OnSelchangeTab()
{
    if (m_tab->currentIndex() >= 0)
        fillTab(m_tab->currentIndex());
}

// Compares whole captions one by one; adding uses it to keep the chosen list free of duplicates.
bool CSelectOpption::IsNotChosen(const QString& caption) const
{
    for (int i = 0; i < m_listSelected->count(); ++i) {
        if (m_listSelected->item(i)->text() == caption)
            return false;
    }
    return true;
}

void CSelectOpption::OnAdd()
{
    const QList<int> rows = selectedRows(m_listAvailable);
    // The limit counts every selected entry, also one already chosen.
    if (printMode() && m_listSelected->count() + rows.size() > kMaxPrintChoices) {
        // Over the limit, nothing is added at all. For example, 6 chosen plus 3 selected is 9,
        // which exceeds 8, so the message shows and the list stays as it was.
        Prompts().MessageBox(Text(IDS_PRINT_LIMIT), Text(IDS_CAPTION_PROMPT), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Rows come in ascending order, so new captions keep the order of the available list. Each one
    // is logged, even a caption that is already chosen and therefore skipped.
    for (int row : rows) {
        const QString caption = m_listAvailable->item(row)->text();
        Log(IDS_LOG_ADD, caption);
        if (IsNotChosen(caption))
            m_listSelected->addItem(caption);
    }
}

// The bounds check covers -1 for an item that is not in the list. Unlike OnAdd, the limit here is
// reached at 8 chosen, and nothing is logged.
void CSelectOpption::OnDblclkAvailable(int row)
{
    if (row < 0 || row >= m_listAvailable->count())
        return;
    if (printMode() && m_listSelected->count() >= kMaxPrintChoices) {
        Prompts().MessageBox(Text(IDS_PRINT_LIMIT), Text(IDS_CAPTION_PROMPT), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const QString caption = m_listAvailable->item(row)->text();
    if (IsNotChosen(caption))
        m_listSelected->addItem(caption);
}

void CSelectOpption::OnRemove()
{
    // The selection is read again after each removal because taking an item shifts the rows below
    // it. The loop ends when no selected row is left.
    for (;;) {
        const QList<int> rows = selectedRows(m_listSelected);
        if (rows.isEmpty())
            break;
        Log(IDS_LOG_REMOVE, m_listSelected->item(rows.first())->text());
        delete m_listSelected->takeItem(rows.first());
    }
    m_listAvailable->clearSelection();
}

void CSelectOpption::OnRemoveAll()
{
    // Both lists end with no selection.
    m_listSelected->clear();
    m_listAvailable->clearSelection();
    Log(IDS_LOG_REMOVE_ALL);
}

// order[k] is the old row that moves to row k, so order must be a permutation of 0..count-1.
// Captions and selection flags are taken before clear() and the list is refilled from them.
// Updates are off meanwhile, so the list repaints once.
void CSelectOpption::applyOrder(const QList<int>& order, const QList<int>& moved)
{
    QStringList captions = ChosenCaptions();
    QList<bool> selected;
    for (int i = 0; i < m_listSelected->count(); ++i)
        selected << m_listSelected->item(i)->isSelected();
    m_listSelected->setUpdatesEnabled(false);
    m_listSelected->setFocus();
    m_listSelected->clear();
    for (int from : order) {
        auto* item = new QListWidgetItem(captions[from], m_listSelected);
        item->setSelected(selected[from] || moved.contains(from));
        if (moved.contains(from))
            m_listSelected->setCurrentItem(item, QItemSelectionModel::Select);
    }
    m_listSelected->setUpdatesEnabled(true);
}

// Keeps the relative order inside both groups. For example, rows A B C D with B and D selected
// give B D A C for top and A C B D for bottom.
void CSelectOpption::moveToEnd(bool top)
{
    const QList<int> sel = selectedRows(m_listSelected);
    QList<int> rest;
    for (int i = 0; i < m_listSelected->count(); ++i) {
        if (!sel.contains(i))
            rest << i;
    }
    applyOrder(top ? sel + rest : rest + sel, sel);
}

void CSelectOpption::moveByOne(int step)
{
    const QList<int> sel = selectedRows(m_listSelected);
    const int n = m_listSelected->count();
    QList<int> order;
    QList<bool> selected;
    for (int i = 0; i < n; ++i) {
        order << i;
        selected << sel.contains(i);
    }
    // Visited from the end the entries move to: a selected entry passes an
    // unselected neighbour; the run of selected entries at that end stays.
    for (int k = 1; k < n; ++k) {
        // For step -1, i runs from 1 to n-1; for step 1 it runs from n-2 down to 0, so i+step
        // stays in range. For example, moving up A B C D with B and D selected gives B A C D, then
        // B A D C.
        const int i = step < 0 ? k : n - 1 - k;
        if (selected[i] && !selected[i + step]) {
            order.swapItemsAt(i, i + step);
            selected.swapItemsAt(i, i + step);
        }
    }
    applyOrder(order, sel);
}

void CSelectOpption::OnMoveTop() { moveToEnd(true); }
void CSelectOpption::OnMoveBottom() { moveToEnd(false); }
void CSelectOpption::OnMoveUp() { moveByOne(-1); }
void CSelectOpption::OnMoveDown() { moveByOne(1); }

void CSelectOpption::OnOK()
{
    // The dialog is accepted whether or not the save succeeded; in print mode the frame's table is
    // refilled below.
    const bool saved = SaveColumns();
    if (!printMode()) {
        // The result list takes the new columns from the section in force
        // (written, or kept for the run when setup.ini could not take it),
        // and its rows are written again.
        if (IViewServices* view = m_frame.view()) {
            view->LoadParameterColumns();
            view->RebuildResultList();
        }
    } else {
        // Every place is written: places past the chosen captions are cleared, and captions past
        // the capacity are left out.
        const QStringList chosen = ChosenCaptions();
        for (int i = 0; i < CFrameContext::kPrintParamCapacity; ++i)
            m_frame.m_strPrintParams[size_t(i)] = i < chosen.size() ? chosen[i] : QString();
    }
    // "Saved" only when setup.ini holds the choice.
    if (saved)
        Log(IDS_LOG_SAVED);
    accept();
}

void CSelectOpption::reject()
{
    // Nothing is written. The chosen list keeps its edits until OnInitDialog clears it on the next
    // run.
    Log(IDS_LOG_CANCELLED);
    QDialog::reject();
}
