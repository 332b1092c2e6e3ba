/*
 * Maps a help kind to a help command and a context number, and asks the OS layer to open the help
 * file there.
 */
#include "editor/dialogs/qv_help.h"

#include "platform/oslayer/FXWinAPI.h"

namespace {

struct help_topic {
  FXuint command;
  FXuval topic;
};

// By kind. The topics are the help file's context numbers.
constexpr help_topic help_topics[] = {
    {FXHELP_FINDER, 0},  {FXHELP_CONTEXT, 2}, {FXHELP_CONTEXT, 3}, {FXHELP_CONTEXT, 7},
    {FXHELP_CONTEXT, 6}, {FXHELP_CONTEXT, 5}, {FXHELP_CONTEXT, 4},
};

constexpr FXint help_kinds = static_cast<FXint>(sizeof help_topics / sizeof help_topics[0]);

}  // namespace

FXint qv_showHelp(FX::FXWindow* window, FXint kind) {
  // Without an OS layer, or for a kind outside the table, nothing is opened and the answer is 0.
  if (kind < 0 || kind >= help_kinds || !fxwinapi) return 0;
  const help_topic& t = help_topics[kind];
  return fxwinapi->winHelp(window, qv_help_file, t.command, t.topic);
}
