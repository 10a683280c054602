#pragma once
// Sending a job to a laboratory: the body of the document's send command. It asks which images and
// whether the offer go along, where the ZIP archive or send folder goes (or makes it in the
// temporary folder for an FTP upload), writes a copy of the job file with bare file names and the
// files the job uses into it, and with FTP hands it to the upload. Failures pass to the command,
// which reports them; what this send made is removed on every way out but the finished archive or
// folder the user chose.
class CTheDocument;

void SendToLab(CTheDocument &document);
