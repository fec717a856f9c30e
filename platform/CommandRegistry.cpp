/*
 * Keeps one QAction per command id, owned by the registry, and sends every trigger through
 * Execute, which runs the handler only while the entry has one and its enable rule (or explicit
 * flag) allows it. Add builds the action from the string-table prompt and leaves it disabled.
 * SetHandler, SetEnableRule and SetExplicitEnabled each recompute the action's enabled state at
 * once. Execute ends with UpdateAll, so every action and check mark follows whatever the handler
 * changed.
 */
#include "CommandRegistry.h"

#include "StringTable.h"

#include <QAction>
#include <QKeySequence>

CCommandRegistry::CCommandRegistry(QObject* parent) : QObject(parent) {}

CCommandRegistry::~CCommandRegistry() = default;

// Example: the prompt "Open a file\nOpen" gives the status "Open a file" and the tool tip "Open";
// a prompt without a line break is all status text and has an empty tool tip.
QString CCommandRegistry::StatusPart(const QString& prompt)
{
    const qsizetype nl = prompt.indexOf(u'\n');
    return nl < 0 ? prompt : prompt.left(nl);
}

QString CCommandRegistry::ToolTipPart(const QString& prompt)
{
    const qsizetype nl = prompt.indexOf(u'\n');
    return nl < 0 ? QString() : prompt.mid(nl + 1);
}

QAction* CCommandRegistry::Add(unsigned id, const QString& text, const QKeySequence& key)
{
    // A second Add of the same id returns the existing action unchanged; the new text and key are
    // ignored.
    if (Entry* e = find(id))
        return e->action;
    auto* action = new QAction(text, this);
    // The object name is "cmd" followed by the id, e.g. id 42 gives "cmd42"; the action's data
    // holds the id as well.
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(id);
    const QString prompt = LoadResString(id);
    action->setStatusTip(StatusPart(prompt));
    action->setToolTip(ToolTipPart(prompt));
    if (!key.isEmpty())
        action->setShortcut(key);
    // The text carries its own accelerator after a tab, as the menu shows it.
    action->setShortcutVisibleInContextMenu(false);
    // The action is a child of the registry, so the connection never outlives the registry
    // captured in the lambda.
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    Entry entry;
    entry.action = action;
    entry.hasToolTip = !ToolTipPart(prompt).isEmpty();
    m_entries.insert(id, entry);
    // QHash keeps no order, so m_order records the order of Add for Ids().
    m_order.append(id);
    action->setEnabled(false);  // no handler yet
    return action;
}

CCommandRegistry::Entry* CCommandRegistry::find(unsigned id)
{
    auto it = m_entries.find(id);
    // The pointer into the hash holds only until the next insertion; every caller uses it at once.
    return it == m_entries.end() ? nullptr : &it.value();
}

const CCommandRegistry::Entry* CCommandRegistry::find(unsigned id) const
{
    auto it = m_entries.constFind(id);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

QAction* CCommandRegistry::Action(unsigned id) const
{
    const Entry* e = find(id);
    return e ? e->action : nullptr;
}

bool CCommandRegistry::Contains(unsigned id) const { return find(id) != nullptr; }

QList<unsigned> CCommandRegistry::Ids() const { return m_order; }

void CCommandRegistry::SetHandler(unsigned id, Handler handler)
{
    if (Entry* e = find(id)) {
        e->handler = std::move(handler);
        e->action->setEnabled(IsEnabled(id));
    }
}

bool CCommandRegistry::HasToolTip(unsigned id) const
{
    const Entry* e = find(id);
    return e && e->hasToolTip;
}

bool CCommandRegistry::HasHandler(unsigned id) const
{
    const Entry* e = find(id);
    return e && e->handler;
}

void CCommandRegistry::SetEnableRule(unsigned id, Rule rule)
{
    if (Entry* e = find(id)) {
        e->enableRule = std::move(rule);
        e->action->setEnabled(IsEnabled(id));
    }
}

void CCommandRegistry::SetExplicitEnabled(unsigned id, bool enabled)
{
    if (Entry* e = find(id)) {
        e->explicitEnabled = enabled;
        e->action->setEnabled(IsEnabled(id));
    }
}

void CCommandRegistry::SetCheckRule(unsigned id, Rule rule)
{
    if (Entry* e = find(id)) {
        e->checkRule = std::move(rule);
        // Setting a check rule makes the action checkable and applies the rule once, immediately.
        e->action->setCheckable(true);
        e->action->setChecked(e->checkRule());
    }
}

void CCommandRegistry::SetChecked(unsigned id, bool checked)
{
    if (Entry* e = find(id)) {
        e->action->setCheckable(true);
        e->action->setChecked(checked);
    }
}

bool CCommandRegistry::RuleAllows(unsigned id) const
{
    const Entry* e = find(id);
    if (!e)
        return false;
    // Once set, an enable rule replaces the explicit flag entirely.
    return e->enableRule ? e->enableRule() : e->explicitEnabled;
}

bool CCommandRegistry::IsEnabled(unsigned id) const
{
    return HasHandler(id) && RuleAllows(id);
}

bool CCommandRegistry::Execute(unsigned id)
{
    Entry* e = find(id);
    bool done = false;
    // The check uses the rules as they are now, not the action's shown enabled state.
    if (e && IsEnabled(id)) {
        // The handler may run a modal dialog, during which further commands
        // arrive; each is asked for its own rule.
        const Handler handler = e->handler;
        // The handler is copied first, so the callable that runs stays alive even if SetHandler
        // replaces it or Add grows the hash while it runs.
        handler();
        done = true;
    }
    // UpdateAll runs even when nothing was done, so an action showing a stale state is brought
    // back in line.
    UpdateAll();
    return done;
}

void CCommandRegistry::UpdateAll()
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Entry& e = it.value();
        const bool enabled = IsEnabled(it.key());
        // Only states that differ are written to the action.
        if (e.action->isEnabled() != enabled)
            e.action->setEnabled(enabled);
        if (e.checkRule) {
            const bool checked = e.checkRule();
            if (e.action->isChecked() != checked)
                e.action->setChecked(checked);
        }
    }
}
