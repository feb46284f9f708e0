/*
 * Writes the mission's task and progress lines, skipping a text reference that is not set.
 */
#include "game/missions/MissionBox.h"

#include "engine/core/Describe.h"

TIDEMAW_COMPONENT(MissionBox) {
  d.field("task", &MissionBox::task);
  d.field("progress", &MissionBox::progress);
  d.method("SetText", &MissionBox::SetText);
  d.method("HideProgress", &MissionBox::HideProgress);
}

void MissionBox::SetText(const std::string& text) {
  if (task) task->SetText(text);
}

void MissionBox::SetProgress(int now, int req) {
  if (progress) progress->SetText("Completed: " + std::to_string(now) + "/" + std::to_string(req));
}

void MissionBox::HideProgress() {
  // Empties the text but leaves the object active, so a later SetProgress only has to write.
  if (progress) progress->SetText("");
}
