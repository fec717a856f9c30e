#pragma once
// The main window's commands: one entry per command id with its action
// (text, prompt, accelerator), its handler and its update rule.
//
// Every way of issuing a command (menu item, accelerator, toolbar button, a
// command posted by the instrument's measure key) ends in Execute(), which
// asks the update rule first: a command that is disabled now does nothing,
// whatever the state its menu item or button still shows.
//
// A command without a handler is shown but disabled: its target is not
// built yet.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QKeySequence;

class CCommandRegistry : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using Rule = std::function<bool()>;

    explicit CCommandRegistry(QObject* parent = nullptr);
    ~CCommandRegistry() override;

    // Creates the command. The prompt is the string-table text of the id:
    // the part before the first line break is the status text, the part
    // after it the tool tip.
    QAction* Add(unsigned id, const QString& text, const QKeySequence& key);
    QAction* Action(unsigned id) const;
    bool Contains(unsigned id) const;
    QList<unsigned> Ids() const;  // in the order of Add

    void SetHandler(unsigned id, Handler handler);
    bool HasHandler(unsigned id) const;

    // The update rule of a command; asked by Execute and UpdateAll. A command
    // without a rule keeps its explicit state (SetExplicitEnabled, initially
    // enabled).
    void SetEnableRule(unsigned id, Rule rule);
    void SetExplicitEnabled(unsigned id, bool enabled);
    // A rule for the check mark; without one the check mark changes only
    // through SetChecked.
    void SetCheckRule(unsigned id, Rule rule);
    void SetChecked(unsigned id, bool checked);

    // What the update rule (or the explicit state) says now, whether or not
    // the command has a handler yet.
    bool RuleAllows(unsigned id) const;
    // Whether the command would be carried out now: it has a handler and its
    // rule allows it.
    bool IsEnabled(unsigned id) const;

    // Carries the command out when it is enabled now; false (and nothing
    // done) otherwise or for an unknown id.
    bool Execute(unsigned id);

    // Brings the enabled state and the check marks of every action in line
    // with the rules.
    void UpdateAll();

    // The status text and the tool tip of a prompt string.
    static QString StatusPart(const QString& prompt);
    static QString ToolTipPart(const QString& prompt);
    // Whether the command's prompt has a tool-tip part. QAction falls back to
    // its text when it has no tool tip; a button of a command without one
    // shows none.
    bool HasToolTip(unsigned id) const;

private:
    struct Entry {
        QAction* action = nullptr;
        Handler handler;
        Rule enableRule;
        Rule checkRule;
        bool explicitEnabled = true;
        bool hasToolTip = false;
    };
    Entry* find(unsigned id);
    const Entry* find(unsigned id) const;

    QHash<unsigned, Entry> m_entries;
    QList<unsigned> m_order;
};
