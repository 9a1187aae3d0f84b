#pragma once
// Render nodes read their renderer's property sheet without a reference of
// their own: counting one per node made every prepared node update the
// sheet's count on a job thread and again, when the queue was dropped, on
// the main thread. Instead every node queue, while it lives, keeps the
// sheets renderers give up alive: a renderer that changes or drops its sheet
// meanwhile writes a copy and hands the old one here, and it is released
// once the last queue is gone. Queues live within one camera or shadow
// render, so between frames none is left and nothing waits here.
class ShaderPropertySheet;

// A node queue begins and ends; any thread.
void BeginPropertySheetLoans();
void EndPropertySheetLoans();
// True while a node queue may read renderers' sheets.
bool ArePropertySheetsLent();
// Gives up the caller's reference to sheet: now, or when the last queue ends.
void RetirePropertySheet(ShaderPropertySheet* sheet);
