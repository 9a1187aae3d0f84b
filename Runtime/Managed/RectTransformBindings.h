#pragma once
// Rectangle transforms that are awakened or deactivated ask scripts to apply
// their driven values again through NorvaEngine.RectTransform; installed
// while scripting runs.
void InstallReapplyDrivenPropertiesHandler();
void RemoveReapplyDrivenPropertiesHandler();
