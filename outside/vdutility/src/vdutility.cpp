// vdutility: the utility hooks of the main frame, a module loaded by name from the program
// folder. Detail views and web displays are windows of the utility screens, none of which this
// installation has open; the hooks count their calls for the log.

#include <cstdio>

#include "qb/export.h"

namespace {
int g_destroyed_views = 0;
int g_post_created = 0;
int g_destroy_actions = 0;
}  // namespace

QB_EXPORT_C void vdu_DestroyIDetailView(int /*all*/) {
    ++g_destroyed_views;
}

QB_EXPORT_C void CLOSEALL_UTILITY_WEBDISPLAY_CONFIRM() {}

// Non-zero when a utility window took the Esc key; none is open here.
QB_EXPORT_C int INVOKE_UTILITY_ESCKEY_CONTROL() {
    return 0;
}

QB_EXPORT_C void InvokeVDPostCreationAction() {
    ++g_post_created;
}

QB_EXPORT_C void InvokeVDDestroyAction() {
    ++g_destroy_actions;
}

// For tests: how often the creation and destruction hooks ran.
QB_EXPORT_C int vdu_HookCounts(int which) {
    return which == 0 ? g_post_created : which == 1 ? g_destroy_actions : g_destroyed_views;
}
