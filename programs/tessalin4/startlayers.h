#pragma once
// The start-up of the layers above the application's own, lowest first (the order of
// TESSALIN_FOLDERS): each registers what the layers below ask of it. The program's main and the tests
// of the whole program start them alike.
void StartLayersAboveApp();
