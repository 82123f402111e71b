int main()
{
  int x=5; int y=0;
  y=0;
  if (x < 3)
    y=1;
  y=y+0;
}
