// Installs the update machinery's factories for the app delegate (see app/UpdateMachinery.h): the
// browser of local update servers, the update checker and the shared downloader.
// The process entry calls it before launching; test fixtures of the app call it after each reset.
// Thread contract: main thread only.
#pragma once

void installUpdateMachinery();
