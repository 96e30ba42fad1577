/*
 * Looks for the first target on a route that knows a command id, reads the entry's state from it
 * and then runs its handler. One virtual call, OnCmdMsg, serves both steps: given a CCommandUi it
 * only reports, given null it acts. Execute makes both calls on the same target and wraps the
 * second, so that an exception ends as a message.
 */
#include "app/CommandDispatch.h"

#include "core/messages/Message.h"
#include "platform/Format.h"

#include <exception>

bool CCommandTarget::OnCmdMsg(int id, CCommandUi* update)
{
    const auto it = m_map.find(id);
    if (it == m_map.end())
        return false;
    if (update) {
        if (it->second.update)
            it->second.update(*update);
        return true;
    }
    // The handler may replace itself: run a copy.
    const Run run = it->second.run;
    if (run)
        run();
    return true;
}

void CCommandTarget::OnCommand(int id, Run run, Update update)
{
    m_map[id] = CHandler{std::move(run), std::move(update)};
}

void CCommandTarget::RemoveCommand(int id) { m_map.erase(id); }

CCommandUi CCommandRoute::Update(int id) const
{
    for (CCommandTarget* target : m_targets) {
        CCommandUi ui;
        if (target && target->OnCmdMsg(id, &ui))
            return ui;
    }
    CCommandUi none;
    none.enabled = false;
    return none;
}

bool CCommandRoute::Execute(int id, const std::string& action) const
{
    for (CCommandTarget* target : m_targets) {
        CCommandUi ui;
        if (!target || !target->OnCmdMsg(id, &ui))
            continue;
        // A disabled entry ends the search: targets further along the route are not asked, even if
        // they handle the id.
        if (!ui.enabled)
            return false;
        // Stays false when the handler throws, because the assignment in the lambda is then never
        // reached.
        bool ran = false;
        RunReportingFailure(action, [&] { ran = target->OnCmdMsg(id, nullptr); });
        return ran;
    }
    return false;
}

bool RunReportingFailure(const std::string& action, const std::function<void()>& step)
{
    std::string message;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        message = StrFormat(kActionFailedMessage, action.c_str(), e.what());
    } catch (...) {
        message = StrFormat(kActionFailedUnknownMessage, action.c_str());
    }
    try {
        ShowMessage(message);
    } catch (...) {
    }
    return false;
}

std::string ActionNameOf(const std::string& menuText)
{
    std::string name;
    const std::string text = menuText.substr(0, menuText.find('\t'));
    for (size_t i = 0; i < text.size(); ++i) {
        // "Save &As..." gives "Save As...", "R&&D" gives "R&D"; a single mark at the very end is
        // dropped.
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                name += '&';
                ++i;
            }
            continue;
        }
        name += text[i];
    }
    return name;
}
