#pragma once
// The frame's one hold of what the instrument link delivers.
//
// A reading belongs to the document it was asked for. While the pages of a
// report are made (the event loop turns between them), and while New, Open
// or the memory read have their question about unsaved data, their file
// dialogs or the record list of a file open, the document must not change
// under them and no window may open over them. What the link tells
// meanwhile (the end of a press, the link coming or going, the instrument's
// records, a calibration's end) is kept here in the order it came, and
// nothing is asked of the user about it. While the record list of the
// memory read is open, only the outcome of a press is kept: the rest (the
// read's own progress among it) runs as it comes.
//
// When the last holder has ended, what was kept runs in its order, one piece
// a turn of the event loop, as it would have come: a reading is filed into
// the document that stayed (the user backed out of the command, or the pages
// are done). A reading is the document's, also on its way: when the document
// is written meanwhile (the save on the way of New, Open or the memory read,
// which first waits for a press on its way to end), the outcomes of a press
// kept by then are run first, with what came before them: a reading is filed
// into the document and written with it, a failure is told. When the
// document was emptied or replaced meanwhile after 否 (New going ahead,
// records loaded from a file or from the instrument's memory), the press on
// its way is given up through the link's own give-up (which ends it, once),
// and the outcomes of a press kept by then (its reading, or the failure the
// instrument reported for it) are dropped; a given-up press tells nothing
// more. A lost link is not an outcome of the press: the loss, and the
// failure of a press it ended, run as everything else and tell the user that
// the measurement failed, over whichever document is there then; so does the
// end of a clarity, which completes its own record wherever it stands (the
// save on the way takes it directly from its press). Everything else still
// runs.
//
// The link keeps its conversation meanwhile: the second step of a reading is
// asked for and the request line keeps its time-outs, so that nothing waits
// for the hold and nothing is asked twice.

#include <QPointer>

#include <deque>
#include <functional>

class QObject;

class CLinkHold
{
public:
    // What a delivery is: the outcome of a press, which belongs to the
    // document it was asked for: its reading (Reading), or the failure the
    // instrument reported for it (Press); or anything else (the end of a
    // clarity and a failure by the link's loss among it).
    enum class Kind { Press, Reading, Other };
    // What a holder keeps: everything, or the outcomes of a press alone.
    enum class Keeps { Everything, Presses };

    // context: the object whose turns of the event loop run what was kept
    // (nothing runs once it is gone). giveUp: the link's give-up of the
    // press on its way.
    CLinkHold(QObject* context, std::function<void()> giveUp);
    CLinkHold(const CLinkHold&) = delete;
    CLinkHold& operator=(const CLinkHold&) = delete;

    // Runs what now, unless a holder keeps it or what was kept before still
    // waits to run; then it is kept, behind that.
    void Deliver(Kind kind, std::function<void()> what);

    // A holder starts and ends (holders nest: pages made while a command's
    // dialog is open, a command typed while kept pieces still wait).
    void Begin(Keeps keeps = Keeps::Everything);
    void End(Keeps keeps = Keeps::Everything);
    class Scope
    {
    public:
        explicit Scope(CLinkHold& hold, Keeps keeps = Keeps::Everything) : m_hold(hold), m_keeps(keeps)
        {
            m_hold.Begin(m_keeps);
        }
        ~Scope() { m_hold.End(m_keeps); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CLinkHold& m_hold;
        Keeps m_keeps;
    };

    // The document is about to be written: the outcomes of a press kept run
    // now, with what was kept before them, in order, so that a reading is
    // filed into it and written with it and a failure is told. What came
    // after the last of them stays kept.
    void DocumentToBeWritten();

    // The document was emptied or is about to be replaced: the press on its
    // way is given up (the link's give-up) and the outcomes of a press kept
    // are dropped.
    void DocumentReplaced();

    // A holder runs, or what it kept still waits to run.
    bool IsHolding() const { return holders() > 0 || !m_kept.empty(); }
    // A reading that came is kept, not yet filed into the document.
    bool KeepsReading() const;

private:
    struct Piece {
        Kind kind;
        std::function<void()> what;
    };
    int holders() const { return m_holders + m_pressHolders; }
    // No holder keeps a piece of this kind now.
    bool mayRun(Kind kind) const;
    bool anyKeptMayRun() const;
    void dropPressOutcomes();
    void postRunNext();
    void runNext();

    QPointer<QObject> m_context;
    std::function<void()> m_giveUp;
    int m_holders = 0;
    int m_pressHolders = 0;
    bool m_posted = false;
    std::deque<Piece> m_kept;
};
