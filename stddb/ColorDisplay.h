#pragma once
// Dialog 216 "查找到的相近颜色": the stored records of the remembered standard
// database whose CIE L*a*b* lie nearest to the document's current colour,
// 1, 2, 5, 10 or 20 of them. It reads through a read-only connection of its
// own and writes nothing.

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class CColor;
class CDbConnection;
class CDbRecordset;
class CKestrelDoc;
class CMyListCtrl;
class QComboBox;
class QLabel;
class QTableWidget;

class CColorDisplay : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 216;
    static constexpr int kMaxNearest = 20;
    static constexpr float kEmptyDistance = 500000000.0f;

    // The document is the main frame's (m_pDoc may be set before
    // OnInitDialog in its place).
    explicit CColorDisplay(QWidget* parent = nullptr);
    ~CColorDisplay() override;

    // Builds both lists, then the selection, the remembered database, the
    // connection, the search and the listing.
    bool OnInitDialog();
    // OnInitDialog, then the modal run.
    int DoModal();

    void FillSelectionList();
    bool LoadInitParameters();
    void ShowDatabasePath();
    bool OpenDatabase();
    // Keeps the 20 rows of the test mode nearest to the selection in
    // m_arrNearest (ascending distance) and their number in m_nFoundCount.
    void SearchNearest(int nTestMode);
    // Lists the first min(m_nFoundCount, m_nShowCount) kept records.
    void ShowNearest();
    // Combo 1035: the new count, then the search and the listing again.
    void OnSelchangeCount();

    struct NearestEntry {
        int m_nID = 0;
        float m_fDist = kEmptyDistance;
    };

    CMyListCtrl* m_listFound = nullptr;      // 1157
    int m_nTestMode = 0;
    NearestEntry m_arrNearest[kMaxNearest];
    int m_nFoundCount = 0;
    float m_fSelLabSci[3] = {};
    float m_fSelLabSce[3] = {};
    QTableWidget* m_listSelection = nullptr;  // 1159
    QComboBox* m_comboCount = nullptr;        // 1035
    int m_nShowCount = 0;
    QString m_strDatabasePath;
    QString m_strDatabaseFile;
    std::unique_ptr<CDbConnection> m_pConnection;  // null when none

    QLabel* m_labelPath = nullptr;  // 1070
    CKestrelDoc* m_pDoc = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void resetNearest();
    // Observer and illuminant of set 1 of the document.
    int observer() const;
    int illuminant() const;
    // Cells of one row from the list's column captions, from firstValue on.
    QStringList captionCells(const QTableWidget& list, int firstValue, const CColor& record, int geometry) const;
    void showRecordError();

    std::unique_ptr<CColor> m_pSelection;           // the selection's record
    std::vector<std::unique_ptr<CColor>> m_found;    // every record listed in 1157
};

// The similar-colour search's distance: CIE 1976 ΔE*ab, with differences,
// squares and their sum in single precision and the root in double.
float NearestDistance(const float* lab, const float* sel);
