#pragma once
// The averaged measurement: readings taken one at a time ("测试一次") are
// handed to this dialog by the reply parser while it runs
// (the main frame's m_pAvgDlg), listed, deleted ("删除") and averaged
// ("计算平均") into the frame's mean spectra, haze and transmittance, which
// the frame then files as the standard or as the next sample.

#include "CalibrationDlg.h"
#include "LinkDialogs.h"

#include <memory>
#include <vector>

class CColor;
class QTableWidget;

class CGetDataAvg : public CInstrumentDialog, public CAverageDlg
{
    Q_OBJECT
public:
    static constexpr int IDD = 198;
    static constexpr int IDC_MEASURE_ONCE = 3;
    static constexpr int IDC_DELETE = 1086;
    static constexpr int IDC_LIST = 1085;

    explicit CGetDataAvg(CInstrumentFrame& frame, QWidget* parent = nullptr);
    ~CGetDataAvg() override;

    // Number of readings that "计算平均" averages.
    int m_nCount = 0;
    // The readings in arrival order (owned), and whether each was computed
    // against its own pass at the compensation port (ISO).
    std::vector<std::unique_ptr<CColor>> m_listReadings;
    std::vector<bool> m_listOwnPass;
    // Name of the record being measured, shown in the caption.
    QString m_strName;

    void OnInitDialog() override;
    void AddMeasurement(const float* pFirst, const float* pSecond, int nTestMode, int nTime,
                        const float* pCompPort) override;
    void AddHazeMeasurement(float fHaze, float fTrans, int nTime) override;
    // Button 3: one reading (or the haze-test wizard under ISO).
    void OnMeasureOnce();
    // Button 1086: drops the first selected reading.
    void OnDeleteReading();
    // "计算平均": the means into the frame, then OK; nothing without readings.
    void OnAverage();
    // "取消": the readings are dropped.
    void OnCancel();

    QTableWidget* List() const { return m_listCtrl; }
    QPushButton* MeasureOnceButton() const { return m_pMeasureOnce; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    QPushButton* AverageButton() const { return m_pAverage; }

    // Esc and the close box: as "取消".
    void reject() override { OnCancel(); }

protected:
    void done(int r) override;

private:
    void AddRow(const CColor& reading);
    void appendReading(std::unique_ptr<CColor> reading, bool ownPass = false);
    // The haze slot of the document's first illuminant: A, C, else D65.
    int hazeSlot() const;
    bool showsColour() const;

    QTableWidget* m_listCtrl = nullptr;
    QLabel* m_pName = nullptr;
    QPushButton* m_pAverage = nullptr;
    QPushButton* m_pMeasureOnce = nullptr;
    QPushButton* m_pDelete = nullptr;
};
