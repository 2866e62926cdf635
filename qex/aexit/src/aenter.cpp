// Start-up of the commands with a macro interpreter.
#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "cpfile/cpfile.h"
#include "dvisys/dvisys.h"
#include "evssys/evssys.h"
#include "evtsys/evtsys.h"
#include "mobase/base.h"
#include "mobase/intr.h"
#include "lintrp/voc.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"
#include "mozemres/res.h"
#include "qex/aenter.h"
#include "qex/blocks.h"
#include "qex/names.h"
#include "secsys/secsys.h"

void AENTER() {
  int32_t status = 0;
  MO_DLL_LINK();
  BASEINIT(status);
  // SIGINT, SIGTERM and SIGHUP end the command "FATAL", its temporaries removed.
  BASE_CatchInterrupts();
  QEXCAL(status);
  BASECB(status);
  AEXWIN();
  FEATCB();
  AEXVCK();
  AEXBLK();
  DVIBD();
  MIXINT();
  SECBD();
  EINBD();
  EPTBD();
  EVTBD();
  ECVBD();
  EVSBD();
  SMGBD();
  SM2BD();
  FMBD();
  QEXBD();
  KYBD();
  DIRBD();
  FUNBD();
  KFILBD();
  PGTBD();
  SRCBD();
  UFLBD();
  CPINI();
  NVW();
  FEATINIT(status);
  // A command's coverages are moved into place by the exit routine, once it ends well.
  FEATHOLD(1);
}
