/*
 * Dialog for a standard entered by hand. The constructor builds every widget, loads the remembered
 * entry into the public members and copies them into the edits. ArrangeLayout then shows the edits
 * or spectral grids that fit the data type and test mode held in m_nDataType and m_nTestMode; the
 * radio and combo slots only set those two members and rearrange. OnOK copies the visible edits
 * back into the members, refusing a bad haze or transmittance, and done() writes the members to
 * the remembered file; the destructor writes them only if done() has not. Each layout change
 * resizes the grids' scroll area and moves the window back onto its screen.
 */
#include "EnterTargetDlg.h"

#include "DialogButtons.h"
#include "AppPaths.h"
#include "Archive.h"
#include "AuditLog.h"
#include "FrameStrings.h"
#include "NumberFormat.h"
#include "Prompt.h"
#include "SafeFile.h"
#include "Settings.h"
#include "StringTable.h"
#include "WriteStrings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Combo item → data type: haze and transmittance, Lab, XYZ, reflectance.
constexpr int kItemDataType[4] = {3, 1, 2, 0};
// Value edits and their labels are indexed 3*group+row: 0..2 in the first group, 3..5 in the
// second.
const int kValueIds[6] = {1186, 1187, 1188, 1189, 1230, 1231};
const int kLabelIds[6] = {1209, 1210, 1211, 1227, 1228, 1229};

// Object names of grid cells by wavelength: 400 nm gives 1001+10 = 1011 and 630 nm gives 1002+33 =
// 1035, so the SCI names skip one number after 620 nm; SCE at 400 nm gives 1062.
int sciCellId(int w) { return w <= 620 ? 1001 + (w - 300) / 10 : 1002 + (w - 300) / 10; }
int sceCellId(int w) { return 1052 + (w - 300) / 10; }

} // namespace

CEnterTargetDlg::CEnterTargetDlg(int modelCode, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(IDS_ENTRY_CAPTION));
    auto* layout = new QVBoxLayout(this);
    // A fixed-size constraint makes the dialog take its layout's size hint, which ArrangeLayout
    // relies on when it shows or hides groups.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(LoadResString(IDS_ENTRY_NAME), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1000"));
    m_name->setMaxLength(kMaxNameLength);
    top->addWidget(m_name, 0, 1);
    top->addWidget(new QLabel(LoadResString(IDS_ENTRY_DATA_TYPE), this), 1, 0);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("1034"));
    // The item order must match kItemDataType; for other instruments every item after the first is
    // removed below.
    m_combo->addItems({LoadResString(IDS_ENTRY_HAZE_TRANS), QStringLiteral("Lab"), QStringLiteral("XYZ"),
                       LoadResString(IDS_REFLECTANCE)});
    top->addWidget(m_combo, 1, 1);
    layout->addLayout(top);

    m_modeGroup = new QGroupBox(LoadResString(IDS_ENTRY_TEST_MODE), this);
    m_modeGroup->setObjectName(QStringLiteral("1191"));
    auto* modes = new QHBoxLayout(m_modeGroup);
    const char* modeTexts[3] = {"SCI", "SCE", "SCI/SCE"};
    for (int m = 0; m < 3; ++m) {
        m_radio[m] = new QRadioButton(QString::fromLatin1(modeTexts[m]), m_modeGroup);
        m_radio[m]->setObjectName(QString::number(1102 + m));
        modes->addWidget(m_radio[m]);
    }
    layout->addWidget(m_modeGroup);
    connect(m_radio[0], &QRadioButton::clicked, this, &CEnterTargetDlg::OnRadioSci);
    connect(m_radio[1], &QRadioButton::clicked, this, &CEnterTargetDlg::OnRadioSce);
    connect(m_radio[2], &QRadioButton::clicked, this, &CEnterTargetDlg::OnRadioSciSce);

    auto* values = new QHBoxLayout;
    for (int g = 0; g < 2; ++g) {
        m_valueGroup[g] = new QGroupBox(g == 0 ? QStringLiteral("SCI") : QStringLiteral("SCE"), this);
        m_valueGroup[g]->setObjectName(g == 0 ? QStringLiteral("1190") : QStringLiteral("1232"));
        auto* form = new QGridLayout(m_valueGroup[g]);
        for (int r = 0; r < 3; ++r) {
            const int i = 3 * g + r;
            // Initial labels X:, Y:, Z: come from adding the row to 'X'; ArrangeLayout relabels
            // them for haze or Lab.
            m_valueLabels[i] = new QLabel(QString(QChar(u'X' + r)) + u':', m_valueGroup[g]);
            m_valueLabels[i]->setObjectName(QString::number(kLabelIds[i]));
            m_valueEdits[i] = new QLineEdit(m_valueGroup[g]);
            m_valueEdits[i]->setObjectName(QString::number(kValueIds[i]));
            form->addWidget(m_valueLabels[i], r, 0);
            form->addWidget(m_valueEdits[i], r, 1);
        }
        values->addWidget(m_valueGroup[g]);
    }
    layout->addLayout(values);

    // The grids scroll when the screen is too small for them.
    m_gridArea = new QScrollArea(this);
    m_gridArea->setFrameShape(QFrame::NoFrame);
    m_gridArea->setWidgetResizable(true);
    m_gridBox = new QWidget(m_gridArea);
    auto* grids = new QHBoxLayout(m_gridBox);
    grids->setContentsMargins(0, 0, 0, 0);
    for (int g = 0; g < 2; ++g) {
        m_grid[g] = new QGroupBox(g == 0 ? QStringLiteral("SCI") : QStringLiteral("SCE"), m_gridBox);
        m_grid[g]->setObjectName(g == 0 ? QStringLiteral("1192") : QStringLiteral("1193"));
        auto* grid = new QGridLayout(m_grid[g]);
        // Column headers 00..90 are the tens added to each row label: row 400 and column 30 is the
        // 430 nm cell.
        for (int c = 0; c < 10; ++c)
            grid->addWidget(new QLabel(QStringLiteral("%1").arg(c * 10, 2, 10, QChar(u'0')), m_grid[g]), 0, c + 1);
        for (int r = 0; r < 4; ++r)
            grid->addWidget(new QLabel(QString::number(400 + 100 * r), m_grid[g]), r + 1, 0);
        // Cell i is at 400+10*i nm, in row i/10+1 and column i%10+1; the last, i = 38, is 780 nm
        // in row 4, column 9.
        for (int i = 0; i < kCells; ++i) {
            const int w = 400 + 10 * i;
            auto* cell = new QLineEdit(m_grid[g]);
            cell->setObjectName(QString::number(g == 0 ? sciCellId(w) : sceCellId(w)));
            cell->setMaximumWidth(56);
            m_cells[g][i] = cell;
            grid->addWidget(cell, i / 10 + 1, i % 10 + 1);
        }
        grids->addWidget(m_grid[g]);
    }
    m_gridArea->setWidget(m_gridBox);
    layout->addWidget(m_gridArea);

    layout->addWidget(MakeOkCancelButtons(this));

    // The remembered entry (none from a file that is no regular file); its
    // data type is never restored.
    QFile file(RememberedEntryPath());
    // When Deserialize fails the members keep their class defaults.
    if (OpenRegularFile(file))
        Deserialize(file.readAll());
    // Haze, which matches the combo's first item that setCurrentIndex(0) selects below.
    m_nDataType = 3;
    m_name->setText(m_strName);
    // Values and spectra are shown with two decimals, so the edits hold the rounded text that OnOK
    // reads back.
    for (int i = 0; i < 6; ++i)
        m_valueEdits[i]->setText(QString::number(m_fValues[i], 'f', 2));
    for (int i = 0; i < kCells; ++i) {
        m_cells[0][i]->setText(QString::number(m_fSpectrumSci[i], 'f', 2));
        m_cells[1][i]->setText(QString::number(m_fSpectrumSce[i], 'f', 2));
    }
    // Only the instrument of type 1282 takes colour standards by hand.
    if (modelCode != 1282)
        while (m_combo->count() > 1)
            m_combo->removeItem(1);
    // Set before the signal is connected, so OnSelchangeDataType does not run here; ArrangeLayout
    // is called directly instead.
    m_combo->setCurrentIndex(0);
    // setChecked does not emit clicked, so m_nTestMode keeps the remembered value; the clamp keeps
    // the index within the three radios.
    m_radio[std::clamp(m_nTestMode, 0, 2)]->setChecked(true);
    connect(m_combo, &QComboBox::currentIndexChanged, this, &CEnterTargetDlg::OnSelchangeDataType);
    ArrangeLayout();
}

CEnterTargetDlg::~CEnterTargetDlg()
{
    // However the dialog ends, also when it is never run to its end.
    if (!m_bWritten)
        writeRemembered();
}

QString CEnterTargetDlg::RememberedEntryPath()
{
    return AppFolder() + QStringLiteral("data/entertargetdlg.def");
}

QByteArray CEnterTargetDlg::Serialize() const
{
    // Byte order: name, test mode, data type, the eight values, then the 39 SCI/SCE pairs
    // interleaved; Deserialize reads them in the same order.
    QByteArray bytes;
    CArchive ar(&bytes);
    ar.WriteString(m_strName);
    ar.WriteInt32(m_nTestMode);
    ar.WriteInt32(m_nDataType);
    for (float v : m_fValues)
        ar.WriteFloat(v);
    for (int i = 0; i < kCells; ++i) {
        ar.WriteFloat(m_fSpectrumSci[i]);
        ar.WriteFloat(m_fSpectrumSce[i]);
    }
    return bytes;
}

bool CEnterTargetDlg::Deserialize(const QByteArray& bytes)
{
    try {
        CArchive ar(bytes);
        // Everything is read into locals first, so an exception from the archive returns false
        // with the members untouched.
        QString name = ar.ReadString();
        const int testMode = ar.ReadInt32();
        const int dataType = ar.ReadInt32();
        float values[8];
        for (float& v : values)
            v = ar.ReadFloat();
        float sci[kCells], sce[kCells];
        for (int i = 0; i < kCells; ++i) {
            sci[i] = ar.ReadFloat();
            sce[i] = ar.ReadFloat();
        }
        // A whole entry or nothing.
        m_strName = name.left(kMaxNameLength);
        // An out-of-range test mode falls back to SCI (0); the data type is kept as read, though
        // the constructor overrides it.
        m_nTestMode = (testMode >= 0 && testMode <= 2) ? testMode : 0;
        m_nDataType = dataType;
        std::copy_n(values, 8, m_fValues);
        std::copy_n(sci, kCells, m_fSpectrumSci);
        std::copy_n(sce, kCells, m_fSpectrumSce);
        return true;
    } catch (...) {
        return false;
    }
}

void CEnterTargetDlg::writeRemembered()
{
    // Set first so the destructor does not write a second time, even when this write fails.
    m_bWritten = true;
    QString error;
    // The folder is created if it does not exist; a failed write is only logged, and the dialog
    // still closes.
    QDir().mkpath(QFileInfo(RememberedEntryPath()).absolutePath());
    if (!WriteFileReplacing(RememberedEntryPath(), Serialize(), &error))
        qWarning("the remembered standard entry was not written: %s", qPrintable(error));
}

void CEnterTargetDlg::done(int result)
{
    // Base first, then the write: the members hold what OnOK took, or the values loaded at opening
    // when the dialog is cancelled.
    QDialog::done(result);
    writeRemembered();
}

void CEnterTargetDlg::OnRadioSci()
{
    m_nTestMode = 0;
    ArrangeLayout();
}

void CEnterTargetDlg::OnRadioSce()
{
    m_nTestMode = 1;
    ArrangeLayout();
}

void CEnterTargetDlg::OnRadioSciSce()
{
    m_nTestMode = 2;
    ArrangeLayout();
}

void CEnterTargetDlg::OnSelchangeDataType()
{
    const int item = m_combo->currentIndex();
    // Index -1 or anything else out of range falls back to haze; with only the first item left,
    // the type is always 3.
    m_nDataType = (item >= 0 && item < 4) ? kItemDataType[item] : 3;
    ArrangeLayout();
}

void CEnterTargetDlg::ArrangeLayout()
{
    // Data type 3 shows the H/T edits, 1 or 2 the three-value groups and 0 the grids; test mode 2
    // shows the second group or grid as well.
    const bool haze = m_nDataType == 3;
    const bool values = m_nDataType == 1 || m_nDataType == 2;
    const bool spectra = m_nDataType == 0;
    const bool both = m_nTestMode == 2;
    m_modeGroup->setVisible(!haze);

    const QString sciTitle = QStringLiteral("SCI"), sceTitle = QStringLiteral("SCE");
    // In SCE-only mode the first group and grid are titled SCE, and ReadSpectra reads grid 0 into
    // the SCE spectrum to match.
    const QString firstTitle = m_nTestMode == 1 ? sceTitle : sciTitle;
    m_valueGroup[0]->setVisible(haze || values);
    m_valueGroup[1]->setVisible(values && both);
    if (haze) {
        m_valueGroup[0]->setTitle(QString());
        // Haze layout: H and T in the first two rows with the third row hidden; the second group
        // stays hidden for haze.
        m_valueLabels[0]->setText(QStringLiteral("H:"));
        m_valueLabels[1]->setText(QStringLiteral("T:"));
        m_valueLabels[3]->setText(QStringLiteral("H:"));
        m_valueLabels[4]->setText(QStringLiteral("T:"));
        m_valueLabels[2]->hide();
        m_valueEdits[2]->hide();
    } else if (values) {
        const char* names = m_nDataType == 1 ? "L*:a*:b*:" : "X:Y:Z:";
        // Splitting "L*:a*:b*:" gives L*, a*, b*; each label gets its colon back, and the rows
        // repeat across both groups.
        const QStringList labels = QString::fromLatin1(names).split(u':', Qt::SkipEmptyParts);
        for (int i = 0; i < 6; ++i)
            m_valueLabels[i]->setText(labels[i % 3] + u':');
        m_valueGroup[0]->setTitle(firstTitle);
        m_valueGroup[1]->setTitle(sceTitle);
        m_valueLabels[2]->show();
        m_valueEdits[2]->show();
    }
    m_grid[0]->setVisible(spectra);
    m_grid[1]->setVisible(spectra && both);
    m_grid[0]->setTitle(firstTitle);
    m_grid[1]->setTitle(sceTitle);
    m_gridArea->setVisible(spectra);
    // The scroll area is sized before activate and adjustSize, so the dialog's new size includes
    // the limited area.
    fitGridArea();
    layout()->activate();
    adjustSize();
    keepOnScreen();
}

void CEnterTargetDlg::fitGridArea()
{
    // First at the grids' own size, then smaller by what the dialog's frame
    // lacks on the screen; a scroll bar takes its room in the other direction.
    m_gridBox->layout()->invalidate();
    // The fixed size is first set to the full content, so a hidden area and the size hint below
    // both start from the grids' natural size.
    const QSize content = m_gridBox->sizeHint();
    m_gridArea->setFixedSize(content);
    if (!m_gridArea->isVisibleTo(this))
        return;
    QScreen* s = screen();
    if (!s)
        return;
    layout()->invalidate();
    const QSize whole = layout()->sizeHint();
    // Window decorations are only known once the dialog is shown; until then none are allowed for.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    const QSize room = s->availableGeometry().size() - frame;
    // Room the rest of the dialog takes outside the grids, in each direction.
    const int otherW = whole.width() - content.width(), otherH = whole.height() - content.height();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_gridArea);
    const int minW = 4 * bar, minH = 4 * bar;
    int w = content.width(), h = content.height();
    // Example: content 800 wide, others 40 and room 700 give 840 > 700, so w = 660 and the
    // horizontal bar adds its height to h.
    bool across = otherW + w > room.width();
    if (across) {
        w = std::max(minW, room.width() - otherW);
        h += bar;
    }
    if (otherH + h > room.height()) {
        h = std::max(minH, room.height() - otherH);
        // A vertical bar widens the area; if the width then overflows, the width is limited too
        // and h keeps at least its minimum.
        if (!across) {
            w += bar;
            if (otherW + w > room.width()) {
                w = std::max(minW, room.width() - otherW);
                h = std::max(minH, h);
            }
        }
    }
    m_gridArea->setFixedSize(w, h);
}

void CEnterTargetDlg::keepOnScreen()
{
    // Before it is first shown the window system places the dialog.
    if (!isVisible())
        return;
    QScreen* s = screen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    // Size of the whole window including decorations.
    const QSize frame = size() + (frameGeometry().size() - geometry().size());
    const QPoint at = frameGeometry().topLeft();
    // Clamps the top-left so the frame fits: at x 1500, width 800 and an area 0..1919, x becomes
    // min(1500, 1120) = 1120; a frame wider than the area has its left edge put at avail.left().
    const int x = std::max(avail.left(), std::min(at.x(), avail.right() + 1 - frame.width()));
    const int y = std::max(avail.top(), std::min(at.y(), avail.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != at)
        move(x, y);
}

bool CEnterTargetDlg::OnOK()
{
    m_strName = m_name->text();
    // The checked radio decides the mode; with none checked m_nTestMode stays as it was.
    for (int m = 0; m < 3; ++m)
        if (m_radio[m]->isChecked())
            m_nTestMode = m;
    // The other edits are converted by SettingsTextToDouble without any refusal.
    const auto read = [this](int i) { return float(SettingsTextToDouble(m_valueEdits[i]->text())); };
    if (m_nDataType == 3) {
        // A haze from 0 to 100 and a transmittance not below 0 (above 100 is
        // taken), each typed as a number.
        float haze = 0.0f, trans = 0.0f;
        // The same range text is shown for a non-number and for a value outside 0..100.
        if (!ParseTypedFloat(m_valueEdits[0]->text(), &haze) || haze < 0.0f || haze > 100.0f) {
            RefuseEntry(m_valueEdits[0], LoadResString(IDS_HAZE_RANGE));
            return false;
        }
        QString refusal;
        if (!ReadTransmittanceEntry(m_valueEdits[1]->text(), &trans, &refusal)) {
            RefuseEntry(m_valueEdits[1], refusal);
            return false;
        }
        m_fValues[0] = haze;
        m_fValues[1] = trans;
        // Edit 2 is hidden in the haze layout but is still read, along with the second group's
        // edits.
        for (int i = 2; i < 6; ++i)
            m_fValues[i] = read(i);
    } else if (m_nDataType == 1 || m_nDataType == 2) {
        for (int i = 0; i < 6; ++i)
            m_fValues[i] = read(i);
    } else if (m_nDataType == 0) {
        // For spectra m_fValues keeps its previous content.
        ReadSpectra();
    }
    LogInfo(LoadResString(IDS_LOG_MANUAL_ACCEPTED));
    // done() writes the remembered file; the true return tells the caller the entry was taken.
    done(IDOK);
    return true;
}

void CEnterTargetDlg::ReadSpectra()
{
    const auto readGrid = [this](int g, float* out) {
        for (int i = 0; i < kCells; ++i)
            out[i] = float(SettingsTextToDouble(m_cells[g][i]->text()));
    };
    // The spectra filled follow the test mode: the unused one is zeroed, and both grids are read
    // only for SCI/SCE.
    switch (m_nTestMode) {
    case 0:
        readGrid(0, m_fSpectrumSci);
        std::fill_n(m_fSpectrumSce, kCells, 0.0f);
        break;
    case 1:
        std::fill_n(m_fSpectrumSci, kCells, 0.0f);
        readGrid(0, m_fSpectrumSce);
        break;
    default:
        readGrid(0, m_fSpectrumSci);
        readGrid(1, m_fSpectrumSce);
        break;
    }
}
