#pragma once
// The order statistics report (command 34501): in portrait, package by package and folder by folder,
// the copies ordered and paid and what they are worth. A database job counts the items of its
// pre-order orders (paper and online copies apart); a job file counts the subjects' pre-orders
// (packages, then portrait packs, composite groups and traditional groups).
class CTheDocument;

// The command's body, which the printing layer registers with the document.
void RunOrderStatisticsReport(CTheDocument &document);
