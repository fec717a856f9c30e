#pragma once
// The aperture of the haze-only instrument of type 1285: 7 mm or 21 mm.
// A change voids both calibrations and, on a live link, brings the
// instrument information up again.

#include <QDialog>

class CKestrelDoc;
class CInstrumentFrame;
class QRadioButton;

class CaliberSetting : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDC_7MM = 1039;
    static constexpr int IDC_21MM = 1040;

    CaliberSetting(CKestrelDoc& doc, CInstrumentFrame& frame, QWidget* parent = nullptr);

    // Takes the choice; a change is stored, saved and announced.
    void OnClickedOk();
    void accept() override { OnClickedOk(); }

    QRadioButton* Radio7mm() const { return m_radio7; }
    QRadioButton* Radio21mm() const { return m_radio21; }

private:
    CKestrelDoc& m_doc;
    CInstrumentFrame& m_frame;
    QRadioButton* m_radio7 = nullptr;
    QRadioButton* m_radio21 = nullptr;
};
