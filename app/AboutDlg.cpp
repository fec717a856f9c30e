/*
 * Builds a fixed-size About dialog whose controls are placed in dialog units taken from the
 * dialog's font, shows the version text and hides the second text line. The constructor creates
 * every child first and only then calls OnInitDialog, which writes into the labels it made.
 * Control hands callers the two text labels by their control id.
 */
#include "AboutDlg.h"

#include "CommandTable.h"
#include "StringTable.h"
#include "ToolbarIcons.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {

// The box is laid out in dialog units: a quarter of the average character
// width across, an eighth of the character height down.
struct DialogUnits {
    qreal x;
    qreal y;
    // Each coordinate is scaled and rounded on its own; with x = 1.5 and y = 2, rect(46, 25, 161,
    // 8) gives (69, 50, 242, 16), since 161 × 1.5 = 241.5 rounds to 242.
    QRect rect(int left, int top, int width, int height) const
    {
        return QRect(qRound(left * x), qRound(top * y), qRound(width * x), qRound(height * y));
    }
};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(LoadResString(IDS_ABOUT_CAPTION));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const QFontMetrics fm(font());
    // A font with an average width of 6 and a height of 16 pixels gives x = 1.5 and y = 2 pixels
    // per unit.
    const DialogUnits du{fm.averageCharWidth() / 4.0, fm.height() / 8.0};

    m_icon = new QLabel(this);
    m_icon->setPixmap(PaintToolbarImage(128, 32));
    // Only the position follows the font; the icon stays 32 by 32 pixels at any font size.
    m_icon->setGeometry(QRect(du.rect(13, 17, 0, 0).topLeft(), QSize(32, 32)));

    m_version = new QLabel(this);
    // The object name carries the numeric id, for example "IDC_1070".
    m_version->setObjectName(QStringLiteral("IDC_%1").arg(IDC_VERSION));
    m_version->setGeometry(du.rect(46, 25, 161, 8).adjusted(0, 0, 0, 4));

    m_copyright = new QLabel(this);
    m_copyright->setObjectName(QStringLiteral("IDC_%1").arg(IDC_COPYRIGHT));
    m_copyright->setGeometry(du.rect(42, 43, 160, 18));

    m_ok = new QPushButton(LoadResString(IDS_ABOUT_OK), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_ok->setGeometry(du.rect(166, 73, 50, 17));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(du.rect(0, 0, 223, 97).size());
    // This must come after the labels exist, since OnInitDialog dereferences m_version and
    // m_copyright.
    OnInitDialog();
}

QString CAboutDlg::VersionText()
{
    return QStringLiteral("Orvela (V2.77.1.1.20211201)");
}

bool CAboutDlg::OnInitDialog()
{
    m_version->setText(VersionText());
    m_copyright->hide();
    return true;
}

QLabel* CAboutDlg::Control(int id) const
{
    // Any other id, including those of the icon and the OK button, yields nullptr.
    switch (id) {
    case IDC_VERSION: return m_version;
    case IDC_COPYRIGHT: return m_copyright;
    default: return nullptr;
    }
}
