#pragma once
// One press: a reading asked of the instrument, from its request to its end.
// It is a measurement (both steps of a two-step reading, its resend), or the
// clarity of a reading filed before it (which fills the record filed of that
// reading). The link makes it when it is asked and ends it exactly once:
//
//   Came     the reading came whole (GetReading()); for a clarity, the
//            clarity (Clarity())
//   Failed   it will not come (FailureText()): the instrument reported an
//            error, no reply came after the resend (a clarity: within its
//            time-out), the line did not come back in step in time, the link
//            was lost with the press on its way (LinkLost()), or it was asked
//            while the link was down (ended once the asker has returned)
//   GivenUp  whoever waited for it stopped waiting: the dialog that asked it
//            closed, or the document it was asked for was emptied or
//            replaced; nothing is told of it
//
// The end is told by finished() and, for every press, by the link's
// pressFinished(press) right after it. An ended press tells nothing more;
// a reply to a request of it that comes after its end is dropped by the
// request line. Asked while its link's handshake is on its way, its first
// request waits for the handshake and goes out once it has ended or given
// up, so that the reading is computed with what the handshake brings (the
// instrument's correction, the reference data); no time-out runs meanwhile.
// Its time-out is that of its request on its way (RequestLine.h): a request
// that ends without its reply ends the press (a measurement's after its
// resend); the reply of a first step ends its request and not the press,
// which waits for the second step asked then.

#include "AskedWith.h"

#include <QObject>

class CPress : public QObject
{
    Q_OBJECT
public:
    // A reading the instrument delivered whole.
    struct Reading {
        enum class Kind { Colour, Haze };
        enum class Source {
            BBOneGeometry,  // BB 01, one geometry (or the two-step air/sample reading)
            BBBoth,         // BB 01, both geometries
            BBTwoStep,      // BB 01 two-step reading complete
            BCTwoStep,      // BC 02 step 1 (both steps of one reading)
            BCReference,    // BC 02 reference pass of the haze test: nothing filed
            BD,             // BD 02, haze from the calibration pairs
            BDInstrument,   // BD 02, haze computed by the instrument
        };
        Kind kind = Kind::Colour;
        Source source = Source::BBOneGeometry;
        float first[43] = {};
        float second[43] = {};
        int testMode = 0;
        int time = 0;
        float haze = 0.0f;
        float transmittance = 0.0f;
        // The haze test under ISO: the specimen's own pass at the
        // compensation port (its incident light), which this reading is
        // computed against in place of the haze calibration's first step.
        bool hasCompPortPass = false;
        float compPortPass[43] = {};
    };

    enum class Kind { Measurement, Clarity };
    enum class End { None, Came, Failed, GivenUp };

    explicit CPress(Kind kind) : m_kind(kind) {}
    CPress(Kind kind, const AskedWith& asked) : m_kind(kind), m_asked(asked) {}

    bool IsClarity() const { return m_kind == Kind::Clarity; }
    // What the press was asked with (AskedWith.h). Its reading is computed
    // from it and filed under it; the instrument's correction of haze is the
    // one its request went out with: that of the calibration table its own
    // link's handshake brought (the press waited for that handshake before
    // it went out), whatever the document holds when the reply comes; the
    // document's only when no table came on the link.
    const AskedWith& Asked() const { return m_asked; }
    // The test standard it was asked under: its reading was measured so and
    // is filed so.
    TestStandard Standard() const { return m_asked.standard; }
    bool IsFinished() const { return m_end != End::None; }
    End GetEnd() const { return m_end; }
    // What came: the reading of a measurement, the clarity (percent).
    const Reading& GetReading() const { return m_reading; }
    float Clarity() const { return m_fClarity; }
    // Why it failed: the instrument's error (141..143) or the measurement
    // failure (376); whether the link was lost.
    unsigned FailureText() const { return m_nFailureText; }
    bool LinkLost() const { return m_bLinkLost; }

    // The ends: each ends a press that runs and tells finished(); false, and
    // nothing told, when it had ended.
    bool Came(const Reading& reading);
    bool CameClarity(float clarity);
    bool Failed(unsigned textId, bool linkLost = false);
    bool GiveUp();

signals:
    void finished();

private:
    // Ends it as end and tells so.
    bool end(End end);

    Kind m_kind;
    AskedWith m_asked;
    End m_end = End::None;
    Reading m_reading;
    float m_fClarity = 0.0f;
    unsigned m_nFailureText = 0;
    bool m_bLinkLost = false;
};
