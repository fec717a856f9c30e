#pragma once
// The frame's one hold of what the instrument link delivers.
//
// A reading belongs to the document it was asked for. While the pages of a
// report are made (the event loop turns between them), and while New, Open
// or the memory read have their question about unsaved data, their file
// dialogs or the record list of a file open, the document must not change
// under them and no window may open over them. What the link tells
// meanwhile (a reading, a failure, the link coming or going, the
// instrument's records, a calibration's end) is kept here in the order it
// came, and nothing is asked of the user about it.
//
// When the last holder has ended, what was kept runs in its order, one piece
// a turn of the event loop, as it would have come: a reading is filed into
// the document that stayed (the user backed out of the command, or the
// pages are done). When the document was emptied or replaced meanwhile (New
// going ahead, a file's records loaded, the memory read's transfer
// starting), the press on its way is given up instead, through the link's
// own give-up, once: its reading or its failure is dropped, whether it had
// come already or was still to come. Everything else still runs.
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
    // What a delivery is: the outcome of a press (its reading, its failure),
    // which belongs to the document it was asked for; or anything else.
    enum class Kind { Press, Other };

    // context: the object whose turns of the event loop run what was kept
    // (nothing runs once it is gone). giveUp: the link's give-up of what
    // waits for a reply.
    CLinkHold(QObject* context, std::function<void()> giveUp);
    CLinkHold(const CLinkHold&) = delete;
    CLinkHold& operator=(const CLinkHold&) = delete;

    // Runs what now, unless something holds or what was kept before still
    // waits to run; then it is kept, behind that.
    void Deliver(Kind kind, std::function<void()> what);

    // A holder starts and ends (holders nest: pages made while a command's
    // dialog is open, a command typed while kept pieces still wait).
    void Begin();
    void End();
    class Scope
    {
    public:
        explicit Scope(CLinkHold& hold) : m_hold(hold) { m_hold.Begin(); }
        ~Scope() { m_hold.End(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CLinkHold& m_hold;
    };

    // The document was emptied or is about to be replaced: the press on its
    // way is given up (the link's give-up, once while held) and its outcome
    // is dropped. Outside a hold, the link gives up what waits at once.
    void DocumentReplaced();

    // A holder runs, or what it kept still waits to run.
    bool IsHolding() const { return m_holders > 0 || !m_kept.empty(); }

private:
    struct Piece {
        Kind kind;
        std::function<void()> what;
    };
    void dropPressOutcomes();
    void postRunNext();
    void runNext();

    QPointer<QObject> m_context;
    std::function<void()> m_giveUp;
    int m_holders = 0;
    // The press was given up since the holders began.
    bool m_givenUp = false;
    bool m_posted = false;
    std::deque<Piece> m_kept;
};
