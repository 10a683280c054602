#pragma once
// The start of this layer: wires the workspaces into the job file store's host (enabled flag,
// selection dialog, workspace look-up and template folders) and the main frame's "&Workspaces ..."
// command. The program's settings pass loads and saves the list itself (sql/workspaces.h).
void StartSql();
