/*
 * Runs the tolerance dialog. The constructor builds a four-row grid of line edits plus the CMC
 * edits, files each under its control id in m_edits or m_labels, wires the handlers and then calls
 * OnInitDialog, which restores the size, offers a leading part of kFormulas and copies the
 * document's CNorm record in. Member pointers in kFormulas and kRows tie each grid cell to a
 * record field, so filling and storing walk the same tables. Choosing a formula refills row 4 and
 * shows or relabels rows 1 to 3, and typing an upper limit rewrites that row's read-only lower
 * limit. OnOK writes every cell back with audit lines, and the destructor saves the window size.
 */
#include "NewNormDlg.h"

#include "AppPaths.h"
#include "Archive.h"
#include "KestrelDoc.h"
#include "Norm.h"
#include "Prompt.h"
#include "SafeFile.h"
#include "Settings.h"
#include "SettingsSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using settings::Log;
using settings::Text;

namespace {

constexpr unsigned IDS_CAPTION = 23000;
constexpr unsigned IDS_GROUP_TOLERANCE = 23001;
constexpr unsigned IDS_HEAD_FORMULA = 23002;
constexpr unsigned IDS_HEAD_LOWER = 23003;
constexpr unsigned IDS_HEAD_UPPER = 23004;
constexpr unsigned IDS_HEAD_BELOW = 23005;
constexpr unsigned IDS_HEAD_BETWEEN = 23006;
constexpr unsigned IDS_HEAD_ABOVE = 23007;
constexpr unsigned IDS_GROUP_FACTORS = 23008;
constexpr unsigned IDS_GROUP_CMC = 23009;
constexpr unsigned IDS_CMC_L = 23010;
constexpr unsigned IDS_CMC_C = 23011;

// One entry of the formula list; its index is what CNorm::m_nFormula keeps.
struct FormulaDef {
    // The name shown in the formula list, and the key that formulaByText matches the list's
    // current text against.
    const char* text;
    // Member pointers to the record fields that row 4 reads and writes for this formula; OnOK logs
    // the tolerance under auditTolerance, the pass text under auditTolerance + 1 and the fail text
    // under auditTolerance + 2.
    float CNorm::*tolerance;
    QString CNorm::*pass;
    QString CNorm::*fail;
    unsigned auditTolerance;  // 0: the formula's values are stored without audit lines
    bool colour;              // a colour difference: rows 1-3 shown
    bool chroma;              // rows 2 and 3 are Dc* and Dh*
};

// Order matters: a position here is the value CNorm::m_nFormula holds and also the combo index,
// and offeredFormulas keeps a leading part of the list, so inserting an entry in the middle would
// shift what stored records mean.
const FormulaDef kFormulas[] = {
    {"DHaze", &CNorm::m_fTolDHaze, &CNorm::m_strPassDHaze, &CNorm::m_strFailDHaze, 268, false, false},
    {"DT", &CNorm::m_fTolDT, &CNorm::m_strPassDT, &CNorm::m_strFailDT, 268, false, false},
    {"DE*ab", &CNorm::m_fTolDEab, &CNorm::m_strPassDEab, &CNorm::m_strFailDEab, 256, true, false},
    {"DClarity", &CNorm::m_fTolDClarity, &CNorm::m_strPassDClarity, &CNorm::m_strFailDClarity, 0,
     false, false},
    {"DE*ch", &CNorm::m_fTolDEch, &CNorm::m_strPassDEch, &CNorm::m_strFailDEch, 259, true, true},
    {"DE*94", &CNorm::m_fTolDE94, &CNorm::m_strPassDE94, &CNorm::m_strFailDE94, 262, true, true},
    {"DE*00", &CNorm::m_fTolDE00, &CNorm::m_strPassDE00, &CNorm::m_strFailDE00, 265, true, true},
};
constexpr int kFormulaCount = int(std::size(kFormulas));

// Exact, case-sensitive match. It returns null for an empty text, which the combo gives when it
// has no current item, or for a name not in the table.
const FormulaDef* formulaByText(const QString& text)
{
    for (const FormulaDef& f : kFormulas) {
        if (text == QLatin1String(f.text))
            return &f;
    }
    return nullptr;
}

// How many formulas the instrument type offers (always the first ones).
int offeredFormulas(int type)
{
    // Example: type 1282 gets DHaze, DT, DE*ab and DClarity; types 1283 to 1285 get only DHaze and
    // DT; any other type gets all seven.
    if (type == 1282 || type == 1286)
        return 4;
    if (type >= 1283 && type <= 1285)
        return 2;
    return kFormulaCount;
}

// One colour component row of the grid with its record fields and the audit
// ids (the first of each pair while the rows read Da*/Db*, the second while
// they read Dc*/Dh*).
struct ComponentRow {
    float CNorm::*tolerance;
    QString CNorm::*low;
    QString CNorm::*pass;
    QString CNorm::*high;
    unsigned auditTolerance[2];
    unsigned auditLow[2];
    unsigned auditPass[2];
    unsigned auditHigh[2];
};

// One entry per component row, rows 1 to 3 in order. The DL* row has the same audit ids in both
// pairs, since FillGrid never changes its label.
const ComponentRow kRows[3] = {
    {&CNorm::m_fTolL, &CNorm::m_strLowL, &CNorm::m_strPassL, &CNorm::m_strHighL,
     {236, 236}, {241, 241}, {246, 246}, {251, 251}},
    {&CNorm::m_fTolA, &CNorm::m_strLowA, &CNorm::m_strPassA, &CNorm::m_strHighA,
     {237, 239}, {242, 244}, {247, 249}, {252, 254}},
    {&CNorm::m_fTolB, &CNorm::m_strLowB, &CNorm::m_strPassB, &CNorm::m_strHighB,
     {238, 240}, {243, 245}, {248, 250}, {253, 255}},
};

// Edit id of row r (1 to 4), column c (0 lower, 1 upper, 2 below, 3 between,
// 4 above).
int cell(int row, int column)
{
    // Example: row 4, column 1 gives 1000 + 15 + 1 = 1016. The grid spans 1000 (row 1 lower) to
    // 1019 (row 4 above), and rows 1 to 3 end at 1014.
    return 1000 + 5 * (row - 1) + column;
}

QString twoDecimals(double v)
{
    // Example: 1.5 gives "1.50"; every tolerance shown in the grid goes through this.
    return QString::asprintf("%1.2f", v);
}

// Stores a tolerance cell: the value of the text, with an audit line when it
// differs from the stored one by more than 0.001.
void storeTolerance(float& stored, const QString& text, unsigned auditId)
{
    // The record takes the new value even when no line is logged: "1.0004" against a stored 1.00
    // differs by 0.0004, logs nothing, yet stores 1.0004. An audit id of 0 never logs.
    const double value = SettingsTextToDouble(text);
    if (auditId != 0 && std::fabs(value - double(stored)) > 0.001)
        Log(auditId, QString::asprintf("%.2f -> ", double(stored)) + text);
    stored = float(value);
}

// Stores a text cell as it stands, with an audit line when it changed.
void storeText(QString& stored, const QString& text, unsigned auditId)
{
    // Compared exactly, so a change of case or spacing counts as a change; id 0 stores without
    // logging.
    if (auditId != 0 && stored != text)
        Log(auditId, stored + QStringLiteral(" -> ") + text);
    stored = text;
}

} // namespace

CNewNormDlg::CNewNormDlg(CKestrelDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("CNewNormDlg"));
    setWindowTitle(Text(IDS_CAPTION));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* tolerance = new QGroupBox(Text(IDS_GROUP_TOLERANCE), this);
    settings::SetControlId(tolerance, 1181);
    auto* grid = new QGridLayout(tolerance);

    m_pFormula = new QComboBox(tolerance);
    settings::SetControlId(m_pFormula, IDC_FORMULA);
    grid->addWidget(m_pFormula, 0, 0, 1, 2);

    const unsigned headings[6] = {IDS_HEAD_FORMULA, IDS_HEAD_LOWER, IDS_HEAD_UPPER,
                                  IDS_HEAD_BELOW, IDS_HEAD_BETWEEN, IDS_HEAD_ABOVE};
    // Only the three verdict headings (columns 3 to 5) get control ids, 1183 to 1185.
    for (int c = 0; c < 6; ++c) {
        auto* head = new QLabel(Text(headings[c]), tolerance);
        head->setAlignment(Qt::AlignCenter);
        if (c >= 3)
            settings::SetControlId(head, 1183 + (c - 3));
        grid->addWidget(head, 1, c);
    }
    const char* rowLabels[4] = {"DL*", "Da*", "Db*", "DE*ab"};
    for (int r = 1; r <= 4; ++r) {
        auto* label = new QLabel(QString::fromLatin1(rowLabels[r - 1]), tolerance);
        // Row labels 1176 to 1179 are kept in m_labels, which FillGrid, ShowComponentRows and
        // colourLabels reach through RowLabel.
        settings::SetControlId(label, IDC_ROW_LABEL_1 + r - 1);
        label->setAlignment(Qt::AlignCenter);
        m_labels[IDC_ROW_LABEL_1 + r - 1] = label;
        grid->addWidget(label, r + 1, 0);
        for (int c = 0; c < 5; ++c) {
            auto* edit = new QLineEdit(tolerance);
            settings::SetControlId(edit, cell(r, c));
            edit->setMinimumWidth(60);
            // The lower limits follow the upper ones; row 4 has none and no
            // "below" verdict.
            if (c == 0 || (r == 4 && c == 2))
                edit->setReadOnly(true);
            // Registered before the connects below, which look the upper-limit edits up through
            // Edit and would get null otherwise.
            m_edits[cell(r, c)] = edit;
            grid->addWidget(edit, r + 1, c + 1);
        }
    }

    m_pCmcGroup = new QGroupBox(Text(IDS_GROUP_FACTORS), this);
    settings::SetControlId(m_pCmcGroup, 1182);
    auto* factors = new QHBoxLayout(m_pCmcGroup);
    auto* cmc = new QGroupBox(Text(IDS_GROUP_CMC), m_pCmcGroup);
    settings::SetControlId(cmc, 1231);
    auto* cmcRow = new QHBoxLayout(cmc);
    // The labels get ids 1232 and 1233; the two edits are registered under IDC_CMC_L and
    // IDC_CMC_C.
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(Text(i == 0 ? IDS_CMC_L : IDS_CMC_C), cmc);
        settings::SetControlId(label, 1232 + i);
        auto* edit = new QLineEdit(cmc);
        settings::SetControlId(edit, i == 0 ? IDC_CMC_L : IDC_CMC_C);
        m_edits[i == 0 ? IDC_CMC_L : IDC_CMC_C] = edit;
        cmcRow->addWidget(label);
        cmcRow->addWidget(edit);
    }
    factors->addWidget(cmc);
    factors->addStretch(1);

    const settings::OkCancel buttons = settings::MakeOkCancel(this);
    connect(buttons.ok, &QPushButton::clicked, this, &CNewNormDlg::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tolerance);
    layout->addWidget(m_pCmcGroup);
    layout->addStretch(1);
    layout->addWidget(buttons.box);

    // activated fires only on a user choice, not on the setCurrentIndex call in OnInitDialog,
    // which calls FillGrid itself.
    connect(m_pFormula, &QComboBox::activated, this, &CNewNormDlg::OnSelchangeFormula);
    // Only rows 1 to 3 follow their upper limit; row 4's lower-limit cell is never written.
    connect(Edit(cell(1, 1)), &QLineEdit::textChanged, this, &CNewNormDlg::OnChangeUpperL);
    connect(Edit(cell(2, 1)), &QLineEdit::textChanged, this, &CNewNormDlg::OnChangeUpperA);
    connect(Edit(cell(3, 1)), &QLineEdit::textChanged, this, &CNewNormDlg::OnChangeUpperB);

    // Called last, so that every control and connection it relies on already exists.
    OnInitDialog();
}

CNewNormDlg::~CNewNormDlg()
{
    // The dialog cannot be resized by the user: this is the size it opened
    // with.
    m_nWidth = width();
    m_nHeight = height();
    QByteArray bytes;
    CArchive ar(&bytes);
    Serialize(ar);
    // Written only when the data folder exists or can be made; the file is replaced by the two
    // int32 just serialized.
    if (EnsureDataFolder())
        WriteFileReplacing(SizeFilePath(), bytes);
}

QString CNewNormDlg::SizeFilePath()
{
    return AppFilePath(QStringLiteral("data//newnormdlg.def"));
}

void CNewNormDlg::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Width first, then height. Loading reads them in the same order, so the two branches must
        // stay matched.
        ar << int32_t(m_nWidth) << int32_t(m_nHeight);
    } else {
        int32_t w = 0;
        int32_t h = 0;
        ar >> w >> h;
        m_nWidth = w;
        m_nHeight = h;
    }
}

void CNewNormDlg::OnInitDialog()
{
    // The remembered size; a missing or short file, or one that is no
    // regular file, keeps 550 x 450, and a size too small for the controls
    // grows to what they need.
    QFile file(SizeFilePath());
    if (OpenRegularFile(file)) {
        // At most 64 bytes are read. Fewer than 8, too few for the two int32, leave the defaults
        // in place.
        const QByteArray bytes = file.read(64);
        if (bytes.size() >= 8) {
            CArchive ar(bytes);
            Serialize(ar);
        }
    }
    // Example: a stored 300 x 200 that is below the layout's minimum grows to that minimum, and
    // setFixedSize then keeps the user from resizing.
    const QSize size = QSize(m_nWidth, m_nHeight).expandedTo(minimumSizeHint());
    setFixedSize(size);

    const int type = m_doc.m_nModelCode;
    // The list holds a leading part of kFormulas, so a combo index equals a kFormulas index.
    for (int i = 0; i < offeredFormulas(type); ++i)
        m_pFormula->addItem(QString::fromLatin1(kFormulas[i].text));
    // The group is only hidden; OnOK still stores the CMC edits that are filled below.
    if (m_doc.IsHazeModel())
        m_pCmcGroup->hide();

    m_pNorm = m_doc.m_pNorm;
    m_nFormula = m_pNorm->m_nFormula;
    // Every row shows the record from the start, also the rows a haze
    // formula hides, so that OK stores what the record holds rather than
    // empty cells.
    fillComponentRows();
    // A stored formula beyond the offered ones leaves no selection. For example, index 5 (DE*94)
    // where only four are offered gives -1, so currentText is empty and FillGrid returns without
    // touching the grid.
    m_pFormula->setCurrentIndex(m_nFormula >= 0 && m_nFormula < m_pFormula->count() ? m_nFormula : -1);
    FillGrid();

    Edit(IDC_CMC_L)->setText(QString::asprintf("%.2f", double(m_doc.m_fCmcL)));
    Edit(IDC_CMC_C)->setText(QString::asprintf("%.2f", double(m_doc.m_fCmcC)));
}

QLineEdit* CNewNormDlg::Edit(int id) const
{
    const auto it = m_edits.find(id);
    return it == m_edits.end() ? nullptr : it->second;
}

QLabel* CNewNormDlg::RowLabel(int id) const
{
    const auto it = m_labels.find(id);
    return it == m_labels.end() ? nullptr : it->second;
}

void CNewNormDlg::OnSelchangeFormula()
{
    // The combo index is the kFormulas index, so this is the value OnOK writes into the record.
    m_nFormula = m_pFormula->currentIndex();
    FillGrid();
}

void CNewNormDlg::fillComponentRows()
{
    for (int r = 1; r <= 3; ++r) {
        const ComponentRow& row = kRows[r - 1];
        // Setting the upper limit emits textChanged, which through onChangeUpper also fills the
        // read-only lower limit of the row.
        Edit(cell(r, 1))->setText(twoDecimals(double(m_pNorm->*row.tolerance)));
        Edit(cell(r, 2))->setText(m_pNorm->*row.low);
        Edit(cell(r, 3))->setText(m_pNorm->*row.pass);
        Edit(cell(r, 4))->setText(m_pNorm->*row.high);
    }
}

void CNewNormDlg::FillGrid()
{
    const QString text = m_pFormula->currentText();
    const FormulaDef* f = formulaByText(text);
    // Without a match (no current item) the grid stays as it is.
    if (!f)
        return;
    // Colour formulas relabel rows 2 and 3 and reload rows 1 to 3 from the record, discarding
    // unsaved edits there. Other formulas only hide those rows and keep their texts and labels, so
    // OnOK still stores them.
    if (f->colour) {
        ShowComponentRows(true);
        RowLabel(1176)->setText(QStringLiteral("DL*"));
        RowLabel(1177)->setText(f->chroma ? QStringLiteral("Dc*") : QStringLiteral("Da*"));
        RowLabel(1178)->setText(f->chroma ? QStringLiteral("Dh*") : QStringLiteral("Db*"));
        fillComponentRows();
    } else {
        ShowComponentRows(false);
    }
    // Row 4 is named after the formula; its lower limit and its below-verdict cell are not filled
    // here.
    RowLabel(1179)->setText(text);
    Edit(cell(4, 1))->setText(twoDecimals(double(m_pNorm->*f->tolerance)));
    Edit(cell(4, 3))->setText(m_pNorm->*f->pass);
    Edit(cell(4, 4))->setText(m_pNorm->*f->fail);
}

void CNewNormDlg::ShowComponentRows(bool show)
{
    // Ids 1000 to 1014 are the fifteen edits of rows 1 to 3, cell(1, 0) to cell(3, 4).
    for (int id = 1000; id <= 1014; ++id)
        Edit(id)->setVisible(show);
    for (int id = 1176; id <= 1178; ++id)
        RowLabel(id)->setVisible(show);
}

QString CNewNormDlg::LowerLimitText(const QString& upperText)
{
    const double v = SettingsTextToDouble(upperText);
    // Examples: "1.5" gives "-1.5" as typed, "-0.7" gives "-0.70", and "0.0004" gives "0.00".
    if (v > -0.001 && v < 0.001)
        return QStringLiteral("0.00");
    if (v < 0)
        return QString::asprintf("%.2f", v);
    return QStringLiteral("-") + upperText;
}

void CNewNormDlg::onChangeUpper(int row)
{
    // Runs on every change of the upper-limit edit, including the changes made when
    // fillComponentRows sets it.
    Edit(cell(row, 0))->setText(LowerLimitText(Edit(cell(row, 1))->text()));
}

void CNewNormDlg::OnChangeUpperL() { onChangeUpper(1); }
void CNewNormDlg::OnChangeUpperA() { onChangeUpper(2); }
void CNewNormDlg::OnChangeUpperB() { onChangeUpper(3); }

bool CNewNormDlg::colourLabels() const
{
    // The label shown in row 2 decides which audit pair OnOK uses. It starts as "Da*", and a haze
    // formula leaves it as the last colour formula set it.
    return RowLabel(1177)->text() == QLatin1String("Da*");
}

void CNewNormDlg::OnOK()
{
    CNorm& norm = *m_pNorm;
    // The combo index is stored as is; it stays the loaded value unless the user picked a formula.
    norm.m_nFormula = m_nFormula;

    // Rows 1 to 3: the three tolerances, then the nine texts.
    const int pair = colourLabels() ? 0 : 1;
    for (int r = 1; r <= 3; ++r) {
        const ComponentRow& row = kRows[r - 1];
        storeTolerance(norm.*row.tolerance, Edit(cell(r, 1))->text(), row.auditTolerance[pair]);
    }
    for (int r = 1; r <= 3; ++r) {
        const ComponentRow& row = kRows[r - 1];
        storeText(norm.*row.low, Edit(cell(r, 2))->text(), row.auditLow[pair]);
        storeText(norm.*row.pass, Edit(cell(r, 3))->text(), row.auditPass[pair]);
        storeText(norm.*row.high, Edit(cell(r, 4))->text(), row.auditHigh[pair]);
    }

    // Row 4: the chosen formula's values (nothing without a formula).
    if (const FormulaDef* f = formulaByText(m_pFormula->currentText())) {
        const unsigned a = f->auditTolerance;
        storeTolerance(norm.*f->tolerance, Edit(cell(4, 1))->text(), a);
        storeText(norm.*f->pass, Edit(cell(4, 3))->text(), a ? a + 1 : 0);
        storeText(norm.*f->fail, Edit(cell(4, 4))->text(), a ? a + 2 : 0);
    }

    // The CMC factors, also where the group is hidden.
    storeTolerance(m_doc.m_fCmcL, Edit(IDC_CMC_L)->text(), 271);
    storeTolerance(m_doc.m_fCmcC, Edit(IDC_CMC_C)->text(), 272);

    // The record is kept in the print-settings file, so it is saved before the dialog closes.
    m_doc.SavePrintSettings();
    accept();
}
