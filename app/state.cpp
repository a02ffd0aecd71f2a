// The play state and identity texts shared by every subsystem; the
// identity texts are filled at start-up.
#include "app/app.h"

PlayState play_state;

char id_product[51];
char id_version[11];
char id_maker[28];
char id_credit1[14];
char id_credit2[11];

void play_state_reset() {
  play_state = PlayState{};
  play_state.fake_allowed = 1;
}
