/*
 * Builds the two spectral entry dialogs on a shared base: a name edit, SCI/SCE radios, an in-place
 * editable list and a confirm button that calls the subclass's OnConfirm. The delegate remembers
 * the editor it opened, so readValues can commit a value still being typed before reading column 1
 * of up to 43 rows into m_fValues. Each dialog closes through done with its own confirm id.
 */
#include "SpectralEntryDlg.h"

#include "FrameStrings.h"
#include "Prompt.h"
#include "Settings.h"
#include "SourceColor.h"
#include "StringTable.h"
#include "WriteStrings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

class CSpectralList::Delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("61450"));
        // The whole text must match: digits with at most one decimal point and no sign, so "12.5",
        // "." and an empty cell are accepted, but "1.2.3" and "-1" cannot be typed.
        static const QRegularExpression digits(QStringLiteral("[0-9]*\\.?[0-9]*"));
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        // Held in a QPointer, so it reads null once the editor is deleted by any path, not only
        // through destroyEditor.
        m_editor = edit;
        return edit;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor == m_editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    mutable QPointer<QLineEdit> m_editor;
};

CSpectralList::CSpectralList(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("1165"));
    m_delegate = new Delegate(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
}

QLineEdit* CSpectralList::OpenEditor() const
{
    return m_delegate->m_editor.data();
}

void CSpectralList::CommitOpenEditor()
{
    if (QLineEdit* editor = OpenEditor()) {
        // Commit before closing: closing with NoHint alone would drop the typed text and leave the
        // cell's old value.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

float CSpectralList::Value(int row) const
{
    const QTableWidgetItem* cell = item(row, 1);
    return cell ? float(SettingsTextToDouble(cell->text())) : 0.0f;
}

CSpectralEntryBase::CSpectralEntryBase(int confirmId, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(IDS_SPECTRAL_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(LoadResString(IDS_NAME_COLON), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1000"));
    nameRow->addWidget(m_name);
    layout->addLayout(nameRow);
    auto* radios = new QHBoxLayout;
    m_radioSci = new QRadioButton(QStringLiteral("SCI"), this);
    m_radioSci->setObjectName(QStringLiteral("1039"));
    m_radioSce = new QRadioButton(QStringLiteral("SCE"), this);
    m_radioSce->setObjectName(QStringLiteral("1040"));
    radios->addWidget(m_radioSci);
    radios->addWidget(m_radioSce);
    radios->addStretch();
    layout->addLayout(radios);
    connect(m_radioSci, &QRadioButton::clicked, this, [this] { m_nTestMode = 0; });
    connect(m_radioSce, &QRadioButton::clicked, this, [this] { m_nTestMode = 1; });
    m_list = new CSpectralList(this);
    layout->addWidget(m_list);
    auto* confirm = new QPushButton(LoadResString(IDS_CONFIRM), this);
    confirm->setObjectName(QString::number(confirmId));
    confirm->setAutoDefault(false);
    connect(confirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
    layout->addWidget(confirm, 0, Qt::AlignHCenter);
}

void CSpectralEntryBase::readValues()
{
    m_list->CommitOpenEditor();
    // Rows past the list's end give 0; CBuildEmptyWhite's list is given no rows here, so it yields
    // 43 zeros.
    for (int i = 0; i < 43; ++i)
        m_fValues[i] = i < m_list->rowCount() ? m_list->Value(i) : 0.0f;
}

Cuildstanarddlg::Cuildstanarddlg(QWidget* parent) : CSpectralEntryBase(IDC_CONFIRM, parent)
{
    m_list->setColumnCount(2);
    m_list->setHorizontalHeaderLabels({LoadResString(IDS_COLUMN_WAVELENGTH), LoadResString(IDS_COLUMN_VALUE)});
    m_list->setColumnWidth(0, 60);
    m_list->setColumnWidth(1, 100);
    m_list->setRowCount(43);
    for (int i = 0; i < 43; ++i) {
        // Row i holds wavelength 360 + 10·i nm: row 0 is 360nm, row 42 is 780nm. The column is
        // made read-only, so only values can be edited.
        auto* wavelength = new QTableWidgetItem(QStringLiteral("%1nm").arg(360 + 10 * i));
        wavelength->setFlags(wavelength->flags() & ~Qt::ItemIsEditable);
        wavelength->setTextAlignment(Qt::AlignCenter);
        m_list->setItem(i, 0, wavelength);
        auto* value = new QTableWidgetItem(QStringLiteral("0.00"));
        value->setTextAlignment(Qt::AlignCenter);
        m_list->setItem(i, 1, value);
    }
    m_name->setText(m_strName);
}

void Cuildstanarddlg::showEvent(QShowEvent* event)
{
    // Filled on first show rather than in the constructor, so m_pSource can be set between
    // construction and exec.
    OnInitDialog();
    CSpectralEntryBase::showEvent(event);
}

void Cuildstanarddlg::OnInitDialog()
{
    // Guarded so a second show, or the call from OnConfirm, doesn't overwrite the user's edits
    // with the source again.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    if (m_pSource) {
        m_strName = m_pSource->m_strName;
        for (int i = 0; i < 43; ++i) {
            m_fValues[i] = m_pSource->m_fSci[i];
            // The cells get the source's SCI values as text; readValues re-reads the cells at
            // confirm, so their text is what is finally kept.
            m_list->item(i, 1)->setText(SettingsFloatText(m_fValues[i]));
        }
        // The record's own geometry is sent: SCI.
        m_radioSci->hide();
        m_radioSce->hide();
    } else {
        m_radioSci->setChecked(m_nTestMode == 0);
    }
    m_name->setText(m_strName);
}

void Cuildstanarddlg::OnConfirm()
{
    // Called here too, so confirming before the dialog has been shown still fills from the source
    // first.
    OnInitDialog();
    m_strName = m_name->text();
    // Length is counted in QString UTF-16 units: 12 pass, 13 are refused and the dialog stays open
    // with the edits as typed.
    if (m_strName.size() > kMaxNameLength) {
        Prompts().MessageBox(LoadResString(IDS_NAME_TOO_LONG), LoadResString(IDS_CAPTION_PROMPT),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    readValues();
    // Exec returns 1055, not QDialog::Accepted, so callers compare against IDC_CONFIRM.
    done(IDC_CONFIRM);
}

CBuildEmptyWhite::CBuildEmptyWhite(QWidget* parent) : CSpectralEntryBase(IDC_CONFIRM, parent)
{
    m_name->setText(m_strName);
    // The name is fixed at "EmptyWhite"; OnConfirm reads no name and only collects values.
    m_name->setReadOnly(true);
}

void CBuildEmptyWhite::OnConfirm()
{
    readValues();
    done(IDC_CONFIRM);
}
