/* The C runtime's .init and .fini and the calls into shared libraries (.plt) run in every run,
   at start and all along. lld puts them after .text, where the 64 KB window they are mapped in
   is otherwise code no run calls; before .text they share their window with the start-up code
   at the head of the order. The rest of the layout is lld's own. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .plt : { *(.plt) }
} INSERT BEFORE .text;
