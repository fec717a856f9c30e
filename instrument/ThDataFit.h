#pragma once
// The instrument's fitting tables (haze, total transmittance, clarity): up
// to 20 pairs of measured and target values typed in rows, sent to the
// instrument in four packets, cleared there, or shown from the document's
// copy. The packets go out one gap apart from a timer, so the window stays
// responsive; its buttons and closing wait until the last one is out.

#include "DeviceRecords.h"
#include "LinkProtocol.h"

#include <QDialog>
#include <QList>
#include <vector>

class CInstrumentFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class ThDataFit : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRows = 20;

    explicit ThDataFit(CInstrumentFrame& frame, QWidget* parent = nullptr);

    void OnFit();           // 1244 "拟合"
    void ClearTable();      // 1245 "清零"
    void OnClearEdits();    // 1286 "清空编辑框"
    void OnReadTable();     // 1287 "读取系数"
    void ClearEdits();

    // Start sending a table; the outcome (365 / 371) follows the last
    // packet. False when it could not start (no document).
    bool SendHazeTable(int n, const float* measured, const float* target);
    bool SendTransmittanceTable(int n, const float* measured, const float* target);
    bool SendClarityTable(int n, const float* measured, const float* target);
    bool IsSending() const { return m_nPacket >= 0; }

    // The fitting-table frame of packet k of a block.
    static CommandFrame FitFrame(uint8_t command, const FitTableBlock& block, int packet);

    float m_fMeasured[kRows] = {};
    float m_fTarget[kRows] = {};
    QList<QLineEdit*> m_listMeasuredEdits;
    QList<QLineEdit*> m_listTargetEdits;
    QRadioButton* RadioTransmittance() const { return m_radio[1]; }
    QPushButton* FitButton() const { return m_buttons[2]; }

    void reject() override;
    void accept() override;

    // When each packet of the last table went out (monotonic clock, ns).
    const std::vector<qint64>& PacketTimes() const { return m_packetTimes; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FitTableKind chosenKind() const;
    bool sendTable(FitTableKind kind, int n, const float* measured, const float* target);
    void sendPacket();
    void finishSend(bool ok);
    void setButtonsEnabled(bool enabled);

    CInstrumentFrame& m_frame;
    QRadioButton* m_radio[3] = {};
    QPushButton* m_buttons[4] = {};   // clear edits, read, fit, clear
    QTimer* m_timer = nullptr;
    FitTableBlock m_block{};
    FitTableKind m_sendKind = FitTableHaze;
    int m_nPacket = -1;               // next packet; -1: not sending
    std::vector<qint64> m_packetTimes;
};
