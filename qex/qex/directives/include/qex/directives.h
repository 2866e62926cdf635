// qex: the directive handlers, by family, and the routine that installs them.
#pragma once
#include <cstdint>

namespace qex {

// Installs the handler of every directive built in this library (src/directives) in the
// dispatcher's table. Called by QEXCAL at start-up.
void dir_register();

// Every handler takes the dispatcher's argument (the listing kind of &LISTVAR and its
// family, else 0) and sets the status to 0 or -1 (after its message).

// Blocks: &IF, &ELSE, &DO, &END, &SELECT, &WHEN, &OTHERWISE.
void ADIF(const int32_t& arg, int32_t& status);
void ADELSE(const int32_t& arg, int32_t& status);
void ADDO(const int32_t& arg, int32_t& status);
void ADEND(const int32_t& arg, int32_t& status);
void ADSELE(const int32_t& arg, int32_t& status);
void ADWHEN(const int32_t& arg, int32_t& status);
void ADOTHE(const int32_t& arg, int32_t& status);

// Variables and arguments: &SETVAR, &DELVAR, &LISTVAR with &LISTLOCAL, &LISTGLOBAL and
// &LISTPROGRAM (kind 3, 1, 2, 4), &ARGS, &SETCHAR, &LISTCHAR, &ABBREVIATIONS.
void ADSET(const int32_t& arg, int32_t& status);
void ADDELV(const int32_t& arg, int32_t& status);
void ADLSTV(const int32_t& kind, int32_t& status);
void ADARGS(const int32_t& arg, int32_t& status);
void ADSETC(const int32_t& arg, int32_t& status);
void ADLSTC(const int32_t& arg, int32_t& status);
void ADABBR(const int32_t& arg, int32_t& status);

// Jumps, routines and condition actions: &GOTO, &LABEL, &CALL, &ROUTINE, &RETURN, &STOP,
// &SEVERITY.
void ADGOTO(const int32_t& arg, int32_t& status);
void ADLABE(const int32_t& arg, int32_t& status);
void ADCALL(const int32_t& arg, int32_t& status);
void ADROUT(const int32_t& arg, int32_t& status);
void ADRETU(const int32_t& arg, int32_t& status);
void ADSTOP(const int32_t& arg, int32_t& status);
void ADSEVE(const int32_t& arg, int32_t& status);

// Sources and files: &RUN, &RUNWATCH, &TTY, &WATCH, &CONV_WATCH_TO_QEX, &DATA, &SYSTEM,
// &PAUSE, &TEST, &QEXPATH / &MENUPATH / &ATOOL (path type 1, 2, 3), &WORKSPACE, &ENCODE, &TB;
// KSET reports the caching switch after &KFILE& (installed as Hooks::kset).
void ADRUN(const int32_t& arg, int32_t& status);
void ADRUNW(const int32_t& arg, int32_t& status);
void ADTTY(const int32_t& arg, int32_t& status);
void ADWATC(const int32_t& arg, int32_t& status);
void ADCWTQ(const int32_t& arg, int32_t& status);
void ADDATA(const int32_t& arg, int32_t& status);
void ADSYST(const int32_t& arg, int32_t& status);
void ADPAUS(const int32_t& arg, int32_t& status);
void ADTEST(const int32_t& arg, int32_t& status);
void ADPATH(const int32_t& type, int32_t& status);
void ADWORK(const int32_t& arg, int32_t& status);
void ADENCO(const int32_t& arg, int32_t& status);
void ADTB(const int32_t& arg, int32_t& status);
void KSET(const int32_t& on);

// Messages and listings: &TYPE, &ECHO, &MESSAGES, &FORMAT, &DATE_FORMAT, &TRANSLATE,
// &CODEPAGE, &USAGE, &COMMANDS, &LISTFILES, and &SHOW, which shows the settings report of the
// rest of the line as one message, messages off or not (any status of the report but 0 prints
// the usage of &SHOW and fails).
void ADTYPE(const int32_t& arg, int32_t& status);
void ADECHO(const int32_t& arg, int32_t& status);
void ADMESS(const int32_t& arg, int32_t& status);
void ADFMT(const int32_t& arg, int32_t& status);
void ADDFMT(const int32_t& arg, int32_t& status);
void ADTRAN(const int32_t& arg, int32_t& status);
void ADSETCPG(const int32_t& arg, int32_t& status);
void ADUSAG(const int32_t& arg, int32_t& status);
void ADCOMM(const int32_t& arg, int32_t& status);
void ADLSTF(const int32_t& arg, int32_t& status);
void ADSHOW(const int32_t& arg, int32_t& status);

// Point input and the terminal: &GETPOINT, &PUSHPOINT, &FLUSHPOINTS, &GETLASTPOINT (called
// again by the dispatcher when it resumes their fault states 108 to 111), &TERMINAL,
// &STATION, &FULLSCREEN, &DALINES, &POPUP, &PT.
void ADGETP(const int32_t& arg, int32_t& status);
void ADPUSH(const int32_t& arg, int32_t& status);
void ADFLUS(const int32_t& arg, int32_t& status);
void ADGETL(const int32_t& arg, int32_t& status);
void ADTERM(const int32_t& arg, int32_t& status);
void ADSTAT(const int32_t& arg, int32_t& status);
void ADFULL(const int32_t& arg, int32_t& status);
void ADDALI(const int32_t& arg, int32_t& status);
void ADPOPU(const int32_t& arg, int32_t& status);
void ADPT(const int32_t& arg, int32_t& status);

}  // namespace qex
