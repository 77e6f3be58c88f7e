// The clear report the ending writes when it starts. Completed by the
// epilogue work; until then nothing is written.
#pragma once

void WriteClearReport();
