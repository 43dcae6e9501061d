#pragma once
// The configuration folder's pages as the desktop's views. main() calls it beside
// RegisterWorkPages, before the main form is made.

// The board settings page (vwmd_SettingsBoard): freed on leave, themed on every entry.
void RegisterConfigPages();
