#pragma once
// Menu commands and where they go. A command (a number, Commands.h) travels along a route of
// targets: the active view, its document, the child frame, the main frame and the application,
// in that order; the first target with a handler for it runs it. A command that no target on
// the route handles is disabled, so a view's commands are available only while a window of that
// view is active.
//
// A target keeps a map from command to handler (run, and optionally an update rule that
// enables, disables or checks the entry); a target with dynamic commands (ranges of ids)
// overrides OnCmdMsg and falls back to the map.
//
// No exception leaves a command: RunReportingFailure shows one message that names the action
// and the server goes on. The windows run their posted jobs and slots through it as well.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The state of a menu entry or button, filled by an update rule. Starts enabled, unchecked.
struct CCommandUi {
    bool enabled = true;
    bool checked = false;
};

class CCommandTarget {
public:
    using Run = std::function<void()>;
    using Update = std::function<void(CCommandUi&)>;

    virtual ~CCommandTarget() = default;

    // update null: run the command. update set: its state (enabled, or the update rule's).
    // False when this target has no handler for the command.
    virtual bool OnCmdMsg(int id, CCommandUi* update);

    // The handler of a command (replacing an earlier one); without an update rule the command
    // is always enabled.
    void OnCommand(int id, Run run, Update update = {});
    void RemoveCommand(int id);
    bool HasHandler(int id) const { return m_map.count(id) != 0; }

private:
    struct CHandler {
        Run run;
        Update update;
    };
    std::unordered_map<int, CHandler> m_map;
};

// The route of one command: targets in order (null entries are skipped).
class CCommandRoute {
public:
    explicit CCommandRoute(std::vector<CCommandTarget*> targets) : m_targets(std::move(targets)) {}
    // The entry's state: the first handling target's; disabled when nobody handles it.
    CCommandUi Update(int id) const;
    // Runs the command at the first target that handles it, unless its update rule disables
    // it. action names the command in the message of a failure (its menu entry). False when
    // nobody ran it.
    bool Execute(int id, const std::string& action) const;

private:
    std::vector<CCommandTarget*> m_targets;
};

// "%s" the action, "%s" the reason.
inline constexpr const char* kActionFailedMessage = "\"%s\" failed: %s\nThe server goes on.";
// "%s" the action.
inline constexpr const char* kActionFailedUnknownMessage =
    "\"%s\" failed for an unknown reason.\nThe server goes on.";

// Runs the step; an exception that leaves it is shown as one message naming the action (and
// an exception thrown while showing it is swallowed). True when the step ran through.
bool RunReportingFailure(const std::string& action, const std::function<void()>& step);

// The action of a menu text: the text before its "\t" key, without the "&" marks ("&&" stays
// one "&").
std::string ActionNameOf(const std::string& menuText);
