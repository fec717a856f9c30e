// A link test that measures: a calibrated instrument with a standard, and
// the readings it took compared value by value with what was filed.
#pragma once

#include "link_fixture.h"

#include <QStandardItemModel>

#include <algorithm>
#include <functional>
#include <vector>

namespace linktest {

// The dialog a handler was given as the class it expects; a failure, not a
// crash, when another one came.
template <class Dialog>
Dialog* As(QDialog& d)
{
    auto* dialog = qobject_cast<Dialog*>(&d);
    EXPECT_NE(dialog, nullptr) << "a " << d.metaObject()->className() << " in place of a "
                               << Dialog::staticMetaObject.className();
    return dialog;
}

// What a modal run of the dialog answers.
inline int ResultOf(QDialog& d)
{
    return d.result() == QDialog::Rejected ? IDCANCEL : d.result();
}

// A view whose result list has a clarity column (type 1286 then measures
// clarity after each reading).
struct ClarityView : frametest::RecordingView {
    QStandardItemModel list;
    ClarityView()
    {
        list.setColumnCount(5);
        list.setHorizontalHeaderLabels({"No.", "Name", "L*", "a*", "Clarity"});
    }
    const QAbstractItemModel* ResultListModel() const override { return &list; }
};

class ReadingTest : public LinkTest
{
protected:
    // The document in transmission with haze on (test mode 0), under the
    // test standard given (0 ASTM, 1 ISO).
    void MeasureHazeInTransmission(int hazeStandard)
    {
        doc->m_nHazeStandard = hazeStandard;
        doc->m_nMeasureMethod = 1;
        doc->m_nHazeMode = 1;
        doc->m_nTestMode = 0;
        doc->SyncRecordContext();
    }
    // A new link to an instrument of a type, calibrated (the 0 % calibration
    // too when asked), with a standard; in transmission with haze on, so that
    // each record computes its haze and transmittance with the calibration in
    // force.
    void ConnectWithStandard(int type, bool zeroCalibrated = false)
    {
        frame.reset();
        instrument.reset();
        Connect(type);
        MeasureHazeInTransmission(0);
        Calibrate();
        if (zeroCalibrated)
            frame->Link().TakeCalibrationResults(1, frame->Link().WhiteCalDone());
        MeasureStandard(QStringLiteral("Std"));
    }

    // The next modal dialog, shown as the expected class, goes through the
    // test's steps; it is cancelled if they leave it open.
    template <class Dialog>
    void QueueShown(std::function<void(Dialog&)> steps)
    {
        prompts.QueueModal([steps = std::move(steps)](QDialog& d) {
            auto* dlg = As<Dialog>(d);
            if (!dlg)
                return IDCANCEL;
            dlg->show();
            steps(*dlg);
            if (dlg->isVisible())
                dlg->reject();
            return ResultOf(*dlg);
        });
    }

    // The result list shows Clarity (through view): type 1286 then asks for
    // the clarity of each reading filed.
    void ShowClarity(ClarityView& view)
    {
        frame->SetActiveView(&view);
        frame->m_pView = &view;
        doc->SetViewServices(&view);
    }

    int Samples() const { return int(doc->m_listSamples.size()); }
    CSourceColor* LastSample() const { return doc->m_listSamples.isEmpty() ? nullptr : doc->m_listSamples.last(); }

    // Readings taken by requests of a command, in order.
    std::vector<int> Taken(uint8_t family, uint8_t command) const
    {
        std::vector<int> n;
        for (const auto& t : instrument->taken)
            if (t.request[0] == family && t.request[1] == command)
                n.push_back(t.reading);
        return n;
    }

    // The record holds reading n, both spectra value by value as they
    // travel: 400..700 nm (BC 02) or the whole range (BB 01).
    void ExpectReading(const CSourceColor* r, int n, bool fullRange = false) const
    {
        ASSERT_NE(r, nullptr);
        ASSERT_GE(n, 0);
        const auto& served = instrument->readings[size_t(n) % instrument->readings.size()];
        const auto form = fullRange ? sim::AsReceivedFull : sim::AsReceivedVisible;
        sim::Spectrum first{}, second{};
        std::copy_n(r->m_fSci, 43, first.begin());
        std::copy_n(r->m_fSce, 43, second.begin());
        EXPECT_EQ(first, form(served.first)) << "first spectrum of reading " << n;
        EXPECT_EQ(second, form(served.second)) << "second spectrum of reading " << n;
    }
};

} // namespace linktest
