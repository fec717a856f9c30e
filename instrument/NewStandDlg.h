#pragma once
// A haze standard typed in for the instrument's memory: name, illuminant,
// haze test standard, haze and total transmittance. OK builds the record to
// send (m_record) from what a record can hold: a name, a haze from 0 to 100
// and a transmittance not below 0, each typed as a number; anything else is
// refused with a message and the dialog stays open.

#include "InstrumentRecord.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class NewStandDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDC_NAME = 1088;
    static constexpr int IDC_ILLUMINANT = 1241;
    static constexpr int IDC_STANDARD = 1242;
    static constexpr int IDC_HAZE = 1239;
    static constexpr int IDC_TRANSMITTANCE = 1240;

    explicit NewStandDlg(QWidget* parent = nullptr);

    // Builds the record from the fields and closes with OK, or refuses
    // them (message 377, 379 or 21960) and stays open.
    void OnClickedOk();
    void accept() override { OnClickedOk(); }

    int m_nPort = 0;                 // kept as the command sets it; unused
    QComboBox* m_pComboIlluminant = nullptr;
    QComboBox* m_pComboStandard = nullptr;
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* HazeEdit() const { return m_haze; }
    QLineEdit* TransmittanceEdit() const { return m_trans; }

    // The record built by OK, stamped with the clock at OK.
    InstrumentRecordBytes m_record{};

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_haze = nullptr;
    QLineEdit* m_trans = nullptr;
};
