#pragma once

// Connects the windows that the main menu opens to the window registry, and the invoice-form
// editor to the reports' designer host. The start-up calls it once, before it creates the main
// window; each window class that the menu opens adds its one registration here.
void registerMainMenuWindows();
