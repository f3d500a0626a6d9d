# bash completion for talmo: its subcommands, their options and the values
# that options take from a fixed list.
_talmo() {
  local cur prev words cword
  _init_completion || return

  local subcommand="" word
  for word in "${words[@]:1:cword-1}"; do
    case $word in
      weights | table | plot | filter | choose) subcommand=$word; break ;;
    esac
  done

  case $prev in
    --format)
      if [[ $subcommand != choose ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'text csv json c' -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W 'text csv json' -- "$cur")
      fi
      return ;;
    --picture)
      mapfile -t COMPREPLY < <(compgen -W 'terminal svg' -- "$cur"); return ;;
    --criterion)
      mapfile -t COMPREPLY < <(compgen -W 'loo gcv' -- "$cur"); return ;;
    --edges)
      mapfile -t COMPREPLY < <(compgen -W 'fit mirror nearest wrap constant' -- "$cur"); return ;;
    --method)
      mapfile -t COMPREPLY < <(compgen -W 'auto direct fft' -- "$cur"); return ;;
    --missing)
      mapfile -t COMPREPLY < <(compgen -W 'propagate omit' -- "$cur"); return ;;
    --svg)
      _filedir svg; return ;;
    --data)
      _filedir; return ;;
    --column)
      if [[ $subcommand == filter ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'all' -- "$cur")
      fi
      return ;;
    --degree | --spacing | --integral | --digits | --np | --ni | --nd | --ns | --compare | --cval | --position | --comments | --x | --span | --sigma | --min-points | --y | --dots | --band)
      return ;;
  esac

  local options
  case $subcommand in
    "") options='--help --version --exact weights table plot filter choose' ;;
    weights) options='--help --version --degree --spacing --integral --exact --digits --faithful --format
                      --at --sigma' ;;
    table) options='--help --version --np --ni --nd --ns --degree --matrix --spacing --integral --exact --digits
                    --faithful --format' ;;
    plot) options='--help --version --degree --spacing --integral --compare --svg --ascii --data --x --y --dots
                  --band' ;;
    filter) options='--help --version --np --degree --ns --nd --spacing --edges --position --method --cval --column
                     --x --span --sigma --errors --min-points --keep-gaps --missing --digits --comments' ;;
    choose) options='--help --version --np --degree --criterion --format --column --digits --picture' ;;
  esac
  if [[ ($subcommand == filter || $subcommand == choose) && $cur != -* ]]; then
    _filedir
    return
  fi
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}
complete -F _talmo talmo
